#include "DbFixture.h"

#include "SchemaDefinition.h"
#include "SchemaInstaller.h"
#include "DbError.h"

using namespace tervo;

namespace {
class SchemaTest : public test::DbTest {};
} // namespace

TEST_P(SchemaTest, InstallingAgainChangesNothingAndAddsMissingColumns)
{
    const auto again = schema::installSchema(*database);
    EXPECT_EQ(again.previousVersion, schema::kSchemaVersion);
    EXPECT_EQ(again.createdTables, 0);
    EXPECT_EQ(again.addedColumns, 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo.versao_esquema")).toInt(), 1);

    // A plant database from before a column existed gets it on the next install.
    if (GetParam() == test::Backend::Sqlite)
        database->executeScript(QStringLiteral("ALTER TABLE \"tervo_pcp.lote_entrada\" DROP COLUMN id_rastreio_origem"));
    else
        database->executeScript(QStringLiteral("ALTER TABLE tervo_pcp.lote_entrada DROP COLUMN id_rastreio_origem"));
    EXPECT_EQ(schema::installSchema(*database).addedColumns, 1);
    EXPECT_NO_THROW(scalar(QStringLiteral("select id_rastreio_origem from tervo_pcp.lote_entrada")));
}

TEST_P(SchemaTest, EveryDefinedTableAndSequenceExists)
{
    const auto &def = schema::SchemaDefinition::builtIn();
    for (const auto &t : def.tables) {
        QStringList cols;
        for (const auto &c : t.columns)
            cols << c.name;
        EXPECT_NO_THROW(scalar(QStringLiteral("select %1 from %2").arg(cols.join(u','), t.qualified())))
            << t.qualified().toStdString();
    }
    for (const auto &s : def.sequences) {
        const double a = scalar(QStringLiteral("select %1.%2.nextval from dual").arg(s.schema, s.name)).toDouble();
        const double b = scalar(QStringLiteral("select %1.%2.nextval from dual").arg(s.schema, s.name)).toDouble();
        EXPECT_GT(b, a) << s.name.toStdString();
    }
}

TEST_P(SchemaTest, DemoDataLoadsOnlyIntoAnEmptyDatabase)
{
    schema::loadDemoData(*database, tempDir.filePath(QStringLiteral("etiquetas")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.pre_etiqueta")).toInt(), 800);
    EXPECT_EQ(scalar(QStringLiteral("select fornecedor_esteira_automat from tervo_pcp.linha_producao "
                                    "where id_linha_producao = 1"))
                  .toString(),
              QStringLiteral("Torfresma"));
    EXPECT_TRUE(scalar(QStringLiteral("select porta_impressora_1 from tervo_pcp.parametro_balanca"))
                    .toString()
                    .endsWith(QStringLiteral("etiquetas")));
    EXPECT_THROW(schema::loadDemoData(*database, tempDir.path()), db::Error);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.pre_etiqueta")).toInt(), 800);
}

TEST_P(SchemaTest, AnOlderDatabaseGetsTheIndexesAndTheChangeCounter)
{
    const bool sqlite = GetParam() == test::Backend::Sqlite;
    const auto indice = [&] {
        return scalar(sqlite ? QStringLiteral("select count(*) from sqlite_master where type = 'index' "
                                              "and name = 'tervo_pcp.ix_item_tabela_pcp_sequencial_produto'")
                             : QStringLiteral("select count(*) from pg_indexes where schemaname = 'tervo_pcp' "
                                              "and indexname = 'ix_item_tabela_pcp_sequencial_produto'"))
            .toInt();
    };
    ASSERT_EQ(indice(), 1);
    // A database from before the monitor's change counter and the look-up indexes.
    if (sqlite) {
        database->executeScript(QStringLiteral(
            "DROP INDEX \"tervo_pcp.ix_item_tabela_pcp_sequencial_produto\";"
            "DROP TRIGGER \"tervo_pcp.tg_producao_automatica_versao\";"
            "DROP TRIGGER \"tervo_pcp.tg_lote_entrada_monitor_alterado\";"
            "DROP TRIGGER \"tervo_pcp.tg_lote_entrada_monitor_excluido\";"
            "DROP INDEX \"tervo_pcp.ix_producao_automatica_versao\";"
            "ALTER TABLE \"tervo_pcp.producao_automatica\" DROP COLUMN versao"));
    } else {
        database->executeScript(QStringLiteral(
            "DROP INDEX tervo_pcp.ix_item_tabela_pcp_sequencial_produto;"
            "ALTER TABLE tervo_pcp.producao_automatica DROP COLUMN versao"));
    }
    ASSERT_EQ(indice(), 0);
    EXPECT_EQ(schema::installSchema(*database).addedColumns, 1);
    EXPECT_EQ(indice(), 1);
    exec(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, mensagem_erro) values (1, 'a')"));
    EXPECT_TRUE(scalar(QStringLiteral("select versao from tervo_pcp.producao_automatica")).isNull()) << "not changed yet";
    exec(QStringLiteral("update tervo_pcp.producao_automatica set mensagem_erro = 'b'"));
    const qint64 primeira = scalar(QStringLiteral("select versao from tervo_pcp.producao_automatica")).toLongLong();
    EXPECT_GT(primeira, 0) << "a changed record takes the next change counter";
    exec(QStringLiteral("update tervo_pcp.producao_automatica set mensagem_erro = 'c'"));
    EXPECT_GT(scalar(QStringLiteral("select versao from tervo_pcp.producao_automatica")).toLongLong(), primeira);
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest, TERVO_BACKENDS);
