// The minimal list cell: one text label.
#pragma once

#include "engine/ui/TableView.h"

namespace engine {
class LabelTTF;
}

class TableViewCell : public engine::TableViewCell {
public:
    static constexpr float kLabelFontSize = 20.0f;

    ENGINE_CREATE_FUNC(TableViewCell)
    bool init() override;
    engine::LabelTTF* getLabel() const { return m_label; }

private:
    engine::LabelTTF* m_label = nullptr;  // child
};
