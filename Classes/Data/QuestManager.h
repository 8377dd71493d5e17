// Master-data manager (loaded at start-up from the master database).
#pragma once

class QuestManager {
public:
    static QuestManager* sharedInstance();
    virtual ~QuestManager();
    virtual bool initWithDB();

protected:
    QuestManager();
};
