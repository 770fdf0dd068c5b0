#pragma once

// The interface lives with the views so that the navigation bar can size
// the custom views it is given.
#include "toolkit/ui/IntrinsicContentSize.h"
