// Links the kit's roads into the start-up and the transport
// (Misc/LowerLayerLinks.h) and registers the screens every area owns with the
// scene registry (Misc/SceneRoad.h), so the kit, the transport and the other
// areas reach them by name. The program calls it at start-up; the tests and
// benchmarks that build screens call it too.
#pragma once

void registerScreens();
