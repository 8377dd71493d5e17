// The minimal list cell: one text label.
#pragma once

#include "engine/text/LabelTTF.h"
#include "engine/ui/TableView.h"

class TableViewCell : public engine::TableViewCell {
public:
    static constexpr float kLabelFontSize = 20.0f;

    ENGINE_CREATE_FUNC(TableViewCell)
    bool init() override;
    // Null once the label is gone (a list that cleared the cell's children).
    engine::LabelTTF* getLabel() const { return m_label.get(); }

private:
    engine::WeakRef<engine::LabelTTF> m_label;  // child
};
