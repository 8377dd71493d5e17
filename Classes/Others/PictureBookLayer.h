// The picture book. For now it only shows its name.
#pragma once

#include "Title/StandInLayer.h"

class PictureBookLayer : public StandInLayer {
public:
    static PictureBookLayer* create();
};
