/*
 * Adds one label as the cell's child and keeps only a weak reference to it, so the child list owns
 * it.
 */
#include "Misc/TableViewCell.h"

#include "Platform/Constants.h"
#include "engine/text/LabelTTF.h"

bool TableViewCell::init() {
    if (!engine::TableViewCell::init()) return false;
    engine::LabelTTF* label = engine::LabelTTF::create("", Constants::FONT_RODIN_NTLG_PRO_EB, kLabelFontSize);
    if (!label) return false;
    addChild(label);
    m_label.reset(label);
    return true;
}
