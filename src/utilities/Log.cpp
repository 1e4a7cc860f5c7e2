#include "utilities/Log.h"

Q_LOGGING_CATEGORY(lcApp, "clavern.app")
Q_LOGGING_CATEGORY(lcAudio, "clavern.audio")
Q_LOGGING_CATEGORY(lcMidi, "clavern.midi")
Q_LOGGING_CATEGORY(lcPlayer, "clavern.player")
Q_LOGGING_CATEGORY(lcSettings, "clavern.settings")
Q_LOGGING_CATEGORY(lcScene, "clavern.scene")
Q_LOGGING_CATEGORY(lcScore, "clavern.score")
Q_LOGGING_CATEGORY(lcLibrary, "clavern.library")
Q_LOGGING_CATEGORY(lcUi, "clavern.ui")
