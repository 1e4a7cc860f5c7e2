/*
 * Hands argc and argv to AppDelegate::Run and returns its exit code.
 */
#include "desktop/AppDelegate.h"

int main(int argc, char** argv) { return Clavern::Desktop::AppDelegate::Run(argc, argv); }
