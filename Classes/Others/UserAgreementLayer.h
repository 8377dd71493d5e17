// The terms-of-use pop-up. For now it only shows its name.
#pragma once

#include "Title/StandInLayer.h"

class UserAgreementLayer : public StandInLayer {
public:
    static UserAgreementLayer* create();
};
