#pragma once

class QWidget;

namespace wj::shell {

// Gives a window its texts from the string table. Controls carry the number of
// their text in the dynamic property "tag" (toolbar buttons and other actions:
// their tooltip), menu items carry it as their caption; tab pages and list
// columns in the list properties "tabTags", "tabToolTipTags" and "columnTags";
// other controls' tooltips in "toolTipTag". Numbers without a text leave the
// designed text alone.
void LoadFormTexts(QWidget* form);

} // namespace wj::shell
