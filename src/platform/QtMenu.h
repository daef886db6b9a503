#pragma once
// Builds a Qt menu from the controller's menu entries; each action carries
// its command in data().
#include <QMenu>
#include <vector>

#include "app/ViewInterface.h"

namespace tarv::platform {

inline void fillMenu(QMenu& menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (!item.submenu.empty()) {
            fillMenu(*menu.addMenu(QString::fromStdString(item.text)), item.submenu);
        } else if (item.command == 0 && item.text.empty()) {
            menu.addSeparator();
        } else {
            QAction* a = menu.addAction(QString::fromStdString(item.text));
            a->setData(item.command);
            a->setCheckable(item.checkable);
            a->setChecked(item.checked);
        }
    }
}

}  // namespace tarv::platform
