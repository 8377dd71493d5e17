// The support-inquiry pop-up. For now it only shows its name.
#pragma once

#include "Title/StandInLayer.h"

class InquiryLayer : public StandInLayer {
public:
    static InquiryLayer* create();
};
