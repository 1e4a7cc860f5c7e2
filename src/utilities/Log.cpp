/*
 * Defines the categories declared in Log.h, one per subsystem; with QtInfoMsg as the default
 * level, debug output stays off until a logging rule enables it.
 */
#include "utilities/Log.h"

Q_LOGGING_CATEGORY(lcApp, "clavern.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAudio, "clavern.audio", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMidi, "clavern.midi", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlayer, "clavern.player", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "clavern.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcScene, "clavern.scene", QtInfoMsg)
Q_LOGGING_CATEGORY(lcScore, "clavern.score", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLibrary, "clavern.library", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "clavern.ui", QtInfoMsg)
