#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace tervo::test {

/// Watches for the next modal window; when one shows, hands it to `inspect`
/// and closes it, so a test can drive code that calls exec(). `seen` tells
/// afterwards whether any modal window appeared.
class ModalCloser {
public:
    explicit ModalCloser(std::function<void(QWidget *)> inspect = {}) : m_inspect(std::move(inspect))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                return;
            m_seen = true;
            if (m_inspect)
                m_inspect(w);
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(QDialog::Rejected);
            else
                w->close();
        });
        m_timer.start();
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(QWidget *)> m_inspect;
    QTimer m_timer;
    bool m_seen = false;
};

} // namespace tervo::test
