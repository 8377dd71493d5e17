#include "Data/CommandSkillTemplateManager.h"

CommandSkillTemplateManager* CommandSkillTemplateManager::sharedInstance() {
    static CommandSkillTemplateManager* instance = new CommandSkillTemplateManager();
    return instance;
}

CommandSkillTemplateManager::CommandSkillTemplateManager() = default;
CommandSkillTemplateManager::~CommandSkillTemplateManager() = default;

bool CommandSkillTemplateManager::initWithDB() { return true; }
