// Where tests write. Every test writes into a folder of its own, made fresh
// and removed with everything in it when the test ends, so test processes
// run side by side (`ctest -j`, two runs at once) never touch one another's
// files. Pictures a test keeps for people to look at go to the run's picture
// folder instead:
//
//   $ROBOLANE_TEST_PICTURES/<area>/ when that variable is set, else
//   <build folder>/test-pictures/run-<id>/<area>/, where <id> is the process
//   id of the test's parent: one ctest run, or the shell that starts a test
//   program by hand.
//
// A kept picture is only ever written, never read back by a test; a picture
// a test writes in order to read it goes to its own folder.
#pragma once

#include <string>

namespace testsupport {

// The running test's own folder (ends with '/'): made on the first call in a
// test, removed when the test ends. Outside a test (global environments,
// suite set-up) a folder of this process, removed when it exits.
std::string testFolder();

// The run's folder for kept pictures of `area` (ends with '/'; made).
std::string keptPicturesDir(const std::string& area);
// The path a kept picture named `name` of `area` goes to (its folder made).
std::string keptPicture(const std::string& area, const std::string& name);

}  // namespace testsupport
