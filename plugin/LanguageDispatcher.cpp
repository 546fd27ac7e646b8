/*
 * Keeps at most one translator installed in the application and maps the active number to a
 * language name. Each call to setActiveLanguage removes the previous translator before it loads
 * another, so translations never stack.
 */
#include "LanguageDispatcher.h"

#include <QCoreApplication>

namespace tervo {

LanguageDispatcher::LanguageDispatcher(QObject *parent) : QObject(parent) {}

LanguageDispatcher::~LanguageDispatcher()
{
    // The translator is taken out of the application before the unique_ptr deletes it, so the
    // application is not left holding a pointer to a deleted object.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QString LanguageDispatcher::LangName() const
{
    switch (m_active) {
    case 2:
        return QStringLiteral("Spanish");
    case 3:
        return QStringLiteral("English");
    default:
        return QStringLiteral("Portuguese");
    }
}

void LanguageDispatcher::setActiveLanguage(int language)
{
    // Out-of-range numbers such as 0 or 4 become 1, which loads nothing.
    if (language < 1 || language > 3)
        language = 1;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_active = language;
    if (language == 1) {
        // Removing the translator already sent LanguageChange; nothing to load.
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    const QString file = language == 2 ? QStringLiteral(":/tervo/i18n/tervo_es.qm")
                                       : QStringLiteral(":/tervo/i18n/tervo_en.qm");
    // If the resource fails to load, no translator is installed, yet m_active still holds the
    // requested number.
    if (translator->load(file)) {
        QCoreApplication::installTranslator(translator.get());
        m_translator = std::move(translator);
    }
}

} // namespace tervo
