#include "app/QGAppDelegate.h"

TK_REGISTER_APPLICATION_DELEGATE(QGAppDelegate);

bool QGAppDelegate::didFinishLaunchingWithOptions(tk::Application&) {
    // The start-up sequence arrives with the screens it builds.
    return true;
}
