#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tervo {

/// Translations of the grid and editor captions from `traducaodevexpress.ini`
/// beside the host program: one INI section per language, each key a caption.
class Localizer {
public:
    /// Loads the file and activates `languageIndex` (lowered to the last language).
    bool LoadFromFile(const QString &path, int languageIndex);
    bool Active() const { return m_active; }
    int LanguageIndex() const { return m_languageIndex; }
    QStringList Languages() const { return m_languages; }
    /// The active translation of a caption, or the caption itself.
    QString translate(const QString &key) const;

private:
    bool m_active = false;
    int m_languageIndex = -1;
    QStringList m_languages;
    QHash<QString, QString> m_texts;
};

} // namespace tervo
