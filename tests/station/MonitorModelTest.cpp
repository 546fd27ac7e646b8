/*
 * Tests the monitor's cell storage and its grid model. The cell test stores values of many kinds
 * and reads each one back from the stored cell's valor and tipo. It expects the same null-ness and
 * the same displayed text, and a text seen twice to be stored once. The model test builds a day of
 * synthetic rows and merges them into one model a few at a time, including rows sent again with
 * new values. It then compares every displayed cell with a second model that received the same
 * rows in a single setLinhas call.
 */
#include "CelulasMonitor.h"
#include "FormatSettings.h"
#include "MonitorModel.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

/// What the grid shows of a model: every cell's text and the message each row is coloured by.
QStringList grade(const MonitorModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList linha;
        for (int c = 0; c < m.columnCount(); ++c)
            linha << m.data(m.index(r, c), Qt::DisplayRole).toString();
        // Joining with '|' lets a test split a row back into its columns, as the model test does
        // further down.
        out << linha.join(u'|');
    }
    return out;
}

// Rows come newest first, from `ate` down to `de`. `versao` is added to the gross weight, so
// sending the same ids with another versao stands for rows changed later: id 500 with versao 1
// weighs 25.34 + 0.5 + 1 = 26.84.
db::ResultSet linhasMonitor(int de, int ate, int versao)
{
    db::ResultSet rs;
    rs.columns = {QStringLiteral("ID_PRODUCAO_AUTOMATICA"), QStringLiteral("data_criacao"), QStringLiteral("id_pre_etiqueta"),
                  QStringLiteral("codigo_produto"), QStringLiteral("descproduto"), QStringLiteral("peso"),
                  QStringLiteral("tara"), QStringLiteral("peso_liquido"), QStringLiteral("qtd_pecas"), QStringLiteral("op"),
                  QStringLiteral("numero_caixa"), QStringLiteral("mensagem")};
    // The statement gives the newest first.
    for (int i = ate; i >= de; --i) {
        // Ids 3, 10, 17 and every seventh after them get a null tare, an empty box number and an
        // ERROR_0016 message, so null and empty values are mixed into the grid.
        const bool erro = i % 7 == 3;
        rs.rows << QVector<QVariant>{
            qint64(i),
            QStringLiteral("20261215%1").arg(60000 + i % 40000, 6, 10, QLatin1Char('0')).left(14),
            QString::number(56789 + 2 * i),
            i % 3 ? QStringLiteral("1234") : QStringLiteral("0042"),
            i % 3 ? QStringLiteral("Picanha maturada") : QStringLiteral("Fraldinha"),
            25.34 + i * 0.001 + versao,
            erro ? QVariant(QMetaType::fromType<double>()) : QVariant(0.66),
            24.68 + i * 0.001,
            qint64(i % 13),
            1001.0,
            erro ? QVariant(QString()) : QVariant(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')) + QStringLiteral("007")),
            erro ? QStringLiteral("ERROR_0016: Item %1 concluído").arg(i % 5) : QStringLiteral("Gerado Lote Entrada")};
    }
    return rs;
}

} // namespace

// Only null-ness and displayed text are compared, not the type, so a value may come back with
// another type as long as the grid shows it the same.
TEST(MonitorCellsTest, EveryKindOfValueComesBackAsTheGridShowsIt)
{
    const QVariant valores[] = {
        QVariant(),
        QVariant(QMetaType::fromType<double>()),
        QVariant(25.345),
        QVariant(-0.5),
        QVariant(qint64(-7)),
        QVariant(int(12)),
        QVariant(QStringLiteral("00000042007")),        // leading zeros kept
        QVariant(QStringLiteral("123456789012345678")),  // the longest digit text kept as a number
        QVariant(QStringLiteral("1234567890123456789")),
        QVariant(QString()),
        QVariant(QStringLiteral("0")),
        QVariant(QStringLiteral("-5")),
        QVariant(QStringLiteral("Gerado Lote Entrada")),
        QVariant(QStringLiteral("Gerado Lote Entrada")),
        QVariant(QDateTime(QDate(2026, 12, 15), QTime(13, 4, 5))),
        QVariant(true),
    };
    CelulasMonitor celulas;
    std::vector<CelulasMonitor::Celula> guardadas;
    for (const QVariant &v : valores)
        guardadas.push_back(celulas.guardar(v));
    for (size_t i = 0; i < std::size(valores); ++i) {
        // Reading needs nothing but the stored pair, so a Celula holds all that is needed to
        // rebuild its value.
        const QVariant lido = celulas.ler(guardadas[i].valor, guardadas[i].tipo);
        EXPECT_EQ(db::isNullValue(lido), db::isNullValue(valores[i])) << i;
        EXPECT_EQ(db::variantToText(lido), db::variantToText(valores[i])) << i;
    }
    // Entries 12 and 13 hold the same text, so their stored valor must be equal.
    EXPECT_EQ(guardadas[12].valor, guardadas[13].valor) << "a repeated text is kept once";
}

TEST(MonitorModelTest, RowsMergedOneBoxAtATimeShowAsAWholeReloadOfTheSameRows)
{
    MonitorModel incremental;
    incremental.setLinhas(linhasMonitor(1, 10, 0));
    // The last batch of this loop is 2999–3001, so ids 11 to 3001 are merged here.
    for (int i = 11; i <= 3000; i += 3)
        incremental.mesclar(linhasMonitor(i, i + 2, 0));
    // Rows changed later (a weight corrected), and one committed late among newer ones.
    incremental.mesclar(linhasMonitor(500, 520, 1));
    db::ResultSet atrasada = linhasMonitor(3001, 3001, 0);
    incremental.mesclar(linhasMonitor(3002, 3004, 0));
    // Id 3001 is merged once more after the newer 3002–3004, and it must still stay a single row.
    incremental.mesclar(atrasada);

    // The reference is newest first: 3004 down to 521, then 520 to 500 with their changed weights,
    // then 499 down to 1. That gives 3004 rows.
    db::ResultSet dia = linhasMonitor(521, 3004, 0);
    dia.rows << linhasMonitor(500, 520, 1).rows << linhasMonitor(1, 499, 0).rows;
    MonitorModel inteiro;
    inteiro.setLinhas(dia);
    ASSERT_EQ(incremental.rowCount(), 3004);
    // Equal grids mean the merge put changed rows back in their place and new rows in newest-first
    // order.
    EXPECT_EQ(grade(incremental), grade(inteiro));
    EXPECT_EQ(incremental.ultimoId(), 3004);
    // The grid's texts are the values' own: weights with three decimals, dates as the day and time.
    const QStringList primeira = grade(inteiro).last().split(u'|');
    // Grid column c shows result column c + 1. Column 1 is therefore the pre-label, 56789 + 2 × 1
    // = 56791.
    EXPECT_EQ(primeira[1], QStringLiteral("56791"));
    // Id 1 is padded to eight digits and "007" is appended.
    EXPECT_EQ(primeira[9], QStringLiteral("00000001007"));
    EXPECT_EQ(primeira[10], QStringLiteral("Gerado Lote Entrada"));
}
