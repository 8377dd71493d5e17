// The kit's roads into the layers below it. The start-up (Platform's
// GameApplication) and the server link (Network) lie below the kit and the
// screens, so they include neither: they ask through links the kit installs
// here, once at start-up, before the game launches (app/'s screen
// registration calls it, and so do the test programs and benchmarks that
// register the screens).
//
//   - the launch: the layout sizes of the device profile, the sounds, the
//     music switch and the first screen (the title, by name);
//   - the server link: its dialogs shown by the dialog layer, the title
//     opened and recognised by name.
#pragma once

namespace misc {

void linkLowerLayers();

}  // namespace misc
