#pragma once

#include <QObject>
#include <QTranslator>

#include <memory>

namespace tervo {

/// The operator's language: 1 Portuguese (the texts as written), 2 Spanish,
/// 3 English. Switching installs the matching translation in the application,
/// so every window retranslates on its LanguageChange event.
class LanguageDispatcher : public QObject {
    Q_OBJECT
public:
    explicit LanguageDispatcher(QObject *parent = nullptr);
    ~LanguageDispatcher() override;

    int ActiveLanguage() const { return m_active; }
    QString LangName() const;
    /// Unknown numbers fall back to 1.
    void setActiveLanguage(int language);

private:
    int m_active = 1;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace tervo
