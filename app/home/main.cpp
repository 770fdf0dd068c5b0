/*
 * Hands control to the toolkit, naming QGAppDelegate as the application's delegate.
 */
#include "toolkit/ui/Application.h"

int main(int argc, char* argv[]) {
    return tk::ApplicationMain(argc, argv, nullptr, "QGAppDelegate");
}
