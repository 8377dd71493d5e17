/*
 * A function-local static makes the player once, even under concurrent first calls.
 */
#include "Data/Player.h"

PlayerModel* Player::sharedInstance() {
    static Player* instance = new Player();
    return instance;
}
