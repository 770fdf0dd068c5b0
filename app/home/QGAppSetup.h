#pragma once

#include <string>

// Writes the first-run settings once per marker text.
class QGAppSetup {
  public:
    static void setupApp();
    // "%@Quibbo-7.1.4" filled with the product name.
    static std::string firstRunMarkerKey();
};
