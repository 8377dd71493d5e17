#include "Misc/TableViewCell.h"

#include "Platform/Constants.h"
#include "engine/text/LabelTTF.h"

bool TableViewCell::init() {
    if (!engine::TableViewCell::init()) return false;
    m_label = engine::LabelTTF::create("", Constants::FONT_RODIN_NTLG_PRO_EB, kLabelFontSize);
    if (!m_label) return false;
    addChild(m_label);
    return true;
}
