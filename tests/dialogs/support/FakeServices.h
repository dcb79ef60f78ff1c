#pragma once
// Window services for the dialog tests: file dialogs answer from a queue,
// message boxes are recorded and answered with IDOK, links are recorded.
#include "ui/Services.h"

#include <deque>
#include <vector>

namespace testsupport {

struct ShownBox {
    QString text;
    QString caption;
    unsigned type;
};

class FakeServices : public ui::Services {
public:
    FakeServices() { ui::SetServices(this); }
    ~FakeServices() override { ui::SetServices(nullptr); }

    int MessageBox(QWidget*, const QString& text, const QString& caption, unsigned type) override
    {
        boxes.push_back({text, caption, type});
        return ui::IDOK;
    }
    QStringList FileDialog(const ui::FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return {};
        QStringList a = answers.front();
        answers.pop_front();
        return a;
    }
    bool OpenUrl(const QString& target) override
    {
        opened.push_back(target);
        return true;
    }

    std::deque<QStringList> answers;
    std::vector<ui::FileDialogRequest> requests;
    std::vector<ShownBox> boxes;
    std::vector<QString> opened;
};

} // namespace testsupport
