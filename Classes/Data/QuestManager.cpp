#include "Data/QuestManager.h"

QuestManager* QuestManager::sharedInstance() {
    static QuestManager* instance = new QuestManager();
    return instance;
}

QuestManager::QuestManager() = default;
QuestManager::~QuestManager() = default;

bool QuestManager::initWithDB() { return true; }
