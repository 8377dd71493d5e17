// Names of the robot characters by index.
#pragma once

#include <string>

namespace lng {

constexpr int kRobotNameCount = 72;
constexpr int kRobotNameFieldSize = 32;

// The name of entry `index`; an index outside the table gives entry 0, which is blank.
std::string getRobotName(int index);

}  // namespace lng
