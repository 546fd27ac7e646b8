/*
 * Parses an INI-style file by hand into a list of languages, one per section, and each section's
 * caption-to-text pairs. It then keeps only the chosen language's pairs for lookup. Any failed
 * load leaves the object inactive, so translate returns every key unchanged.
 */
#include "Localizer.h"

#include <QFile>
#include <QTextStream>

namespace tervo {

bool Localizer::LoadFromFile(const QString &path, int languageIndex)
{
    m_active = false;
    m_languages.clear();
    m_texts.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Read by hand: QSettings would mangle captions with slashes or spaces.
    QHash<QString, QHash<QString, QString>> sections;
    QString section;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            if (!m_languages.contains(section))
                m_languages << section;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before the first section, lines without '=' and lines that begin with '=' are
        // skipped. A repeated section adds to the same language, and a repeated key keeps its last
        // value.
        if (eq > 0 && !section.isEmpty())
            sections[section].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    if (m_languages.isEmpty())
        return false;
    // The index is clamped to the valid range: with two languages, 5 becomes 1 and -3 becomes 0.
    m_languageIndex = qBound(0, languageIndex, int(m_languages.size()) - 1);
    m_texts = sections.value(m_languages[m_languageIndex]);
    m_active = true;
    return true;
}

QString Localizer::translate(const QString &key) const
{
    return m_active ? m_texts.value(key, key) : key;
}

} // namespace tervo
