// Every test program starts with the screens of every area registered, as
// the program does at start-up, so the kit and the transport reach them by
// name (linked into each test program whole, see CMakeLists.txt).
#include "Screens.h"

namespace {

const bool kRegistered = [] {
    registerScreens();
    return true;
}();

}  // namespace
