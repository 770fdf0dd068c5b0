/*
 * Calls setUpContent after the base class has handled viewDidLoad.
 */
#include "VexaKit/Sources/VexaKit/ViewController.h"

void ViewController::viewDidLoad() {
    tk::ViewController::viewDidLoad();
    setUpContent();
}
