/*
 * Checks the schema installer on each backend. The tests cover a second install changing nothing,
 * every defined table and sequence being queryable, demo data loading only once, and databases
 * stamped with an older version in tervo.versao_esquema being brought up to date. Each upgrade
 * test removes objects by hand, sets the stored version back, and may check
 * schema::missingSchemaItems. It then reads what installSchema reports: the previous version, the
 * tables created and the columns added. SQLite keeps the schema as part of a quoted dotted table
 * name, so DDL there quotes names like "tervo_pcp.lote_entrada", while ordinary queries use the
 * same dotted names on both backends.
 */
#include "DbFixture.h"
#include "TcpClient.h"

#include "SchemaDefinition.h"
#include "SchemaInstaller.h"
#include "DbError.h"

using namespace tervo;

namespace {
class SchemaTest : public test::DbTest {};
} // namespace

TEST_P(SchemaTest, InstallingAgainChangesNothingAndAddsMissingColumns)
{
    // The fixture has already installed the schema, so this install finds the current version and
    // has nothing to create or add.
    const auto again = schema::installSchema(*database);
    EXPECT_EQ(again.previousVersion, schema::kSchemaVersion);
    EXPECT_EQ(again.createdTables, 0);
    EXPECT_EQ(again.addedColumns, 0);
    // Reinstalling must not add a second version row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo.versao_esquema")).toInt(), 1);

    // A plant database from before a column existed gets it on the next install.
    if (GetParam() == test::Backend::Sqlite)
        database->executeScript(QStringLiteral("ALTER TABLE \"tervo_pcp.lote_entrada\" DROP COLUMN id_rastreio_origem"));
    else
        database->executeScript(QStringLiteral("ALTER TABLE tervo_pcp.lote_entrada DROP COLUMN id_rastreio_origem"));
    // The dropped column is the only difference, so exactly one column is added and becomes
    // selectable again.
    EXPECT_EQ(schema::installSchema(*database).addedColumns, 1);
    EXPECT_NO_THROW(scalar(QStringLiteral("select id_rastreio_origem from tervo_pcp.lote_entrada")));
}

TEST_P(SchemaTest, EveryDefinedTableAndSequenceExists)
{
    const auto &def = schema::SchemaDefinition::builtIn();
    // Selecting every defined column of every table throws if any table or column is missing, and
    // the failure names the table.
    for (const auto &t : def.tables) {
        QStringList cols;
        for (const auto &c : t.columns)
            cols << c.name;
        EXPECT_NO_THROW(scalar(QStringLiteral("select %1 from %2").arg(cols.join(u','), t.qualified())))
            << t.qualified().toStdString();
    }
    for (const auto &s : def.sequences) {
        // Two nextval calls in a row must increase, which shows the sequence exists and advances.
        const double a = scalar(QStringLiteral("select %1.%2.nextval from dual").arg(s.schema, s.name)).toDouble();
        const double b = scalar(QStringLiteral("select %1.%2.nextval from dual").arg(s.schema, s.name)).toDouble();
        EXPECT_GT(b, a) << s.name.toStdString();
    }
}

TEST_P(SchemaTest, DemoDataLoadsOnlyIntoAnEmptyDatabase)
{
    // The directory path is passed for labels; the check below expects the printer port to end
    // with it.
    schema::loadDemoData(*database, tempDir.filePath(QStringLiteral("etiquetas")));
    // The pre-labels the station's tests feed on line 1, by number and by code.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.pre_etiqueta where id_linha_producao = 1 "
                                    "and id_pre_etiqueta in (56789, 56791, 56793)"))
                  .toInt(),
              3);
    const int preEtiquetas = scalar(QStringLiteral("select count(*) from tervo_pcp.pre_etiqueta")).toInt();
    EXPECT_EQ(scalar(QStringLiteral("select fornecedor_esteira_automat from tervo_pcp.linha_producao "
                                    "where id_linha_producao = 1"))
                  .toString(),
              QStringLiteral("Torfresma"));
    EXPECT_TRUE(scalar(QStringLiteral("select porta_impressora_1 from tervo_pcp.parametro_balanca"))
                    .toString()
                    .endsWith(QStringLiteral("etiquetas")));
    // A second load into a database that now has data must throw db::Error.
    EXPECT_THROW(schema::loadDemoData(*database, tempDir.path()), db::Error);
    // The failed load leaves the pre-label count as it was, so no partial data remains.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.pre_etiqueta")).toInt(), preEtiquetas);
}

TEST_P(SchemaTest, AnOlderDatabaseGetsTheIndexesAndTheChangeCounter)
{
    const bool sqlite = GetParam() == test::Backend::Sqlite;
    // The index is counted from sqlite_master on SQLite and from pg_indexes on PostgreSQL; on
    // SQLite its name carries the schema prefix.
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
        // Drops the index, the change-counter column with its triggers and index, so the file
        // looks like an older one.
        database->executeScript(QStringLiteral(
            "DROP INDEX \"tervo_pcp.ix_item_tabela_pcp_sequencial_produto\";"
            "DROP TRIGGER \"tervo_pcp.tg_producao_automatica_versao\";"
            "DROP TRIGGER \"tervo_pcp.tg_producao_automatica_versao_inclusao\";"
            "DROP TRIGGER \"tervo_pcp.tg_lote_entrada_monitor_alterado\";"
            "DROP TRIGGER \"tervo_pcp.tg_lote_entrada_monitor_excluido\";"
            "DROP INDEX \"tervo_pcp.ix_producao_automatica_versao\";"
            "ALTER TABLE \"tervo_pcp.producao_automatica\" DROP COLUMN versao"));
    } else {
        // The counter of version 1: drawn from a sequence, on update only, and no horizon.
        database->executeScript(QStringLiteral(
            "DROP INDEX tervo_pcp.ix_item_tabela_pcp_sequencial_produto;"
            "ALTER TABLE tervo_pcp.producao_automatica DROP COLUMN versao;"
            "CREATE OR REPLACE FUNCTION tervo_pcp.tg_producao_automatica_versao() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN NEW.versao := nextval('tervo_pcp.sq_versao_producao_automatica'); RETURN NEW; END $$;"
            "CREATE OR REPLACE TRIGGER tg_producao_automatica_versao BEFORE UPDATE ON tervo_pcp.producao_automatica "
            "FOR EACH ROW EXECUTE FUNCTION tervo_pcp.tg_producao_automatica_versao();"
            "DROP FUNCTION tervo_pcp.pkg_producao_automatica__horizonte_versao()"));
    }
    // Marks the database as version 1, so the install runs the upgrades from there.
    exec(QStringLiteral("update tervo.versao_esquema set versao = 1"));
    ASSERT_EQ(indice(), 0);
    const auto instalado = schema::installSchema(*database);
    EXPECT_EQ(instalado.previousVersion, 1);
    // The versao column is the one column added.
    EXPECT_EQ(instalado.addedColumns, 1);
    EXPECT_EQ(schema::schemaVersion(*database), schema::kSchemaVersion);
    EXPECT_EQ(indice(), 1);
    const auto versao = [&] { return scalar(QStringLiteral("select versao from tervo_pcp.producao_automatica")).toLongLong(); };
    const auto horizonte = [&] {
        return scalar(QStringLiteral("select tervo_pcp.pkg_producao_automatica.horizonte_versao() from dual")).toLongLong();
    };
    // The horizon is read before the insert, and the new row's counter must be at or past it.
    const qint64 antes = horizonte();
    exec(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, mensagem_erro) values (1, 'a')"));
    const qint64 inserida = versao();
    EXPECT_GE(inserida, antes) << "an inserted record takes a change counter at or past the horizon read before it";
    // Once it has committed, the horizon passes it (on PostgreSQL when every
    // transaction of the server that began before it has ended too).
    EXPECT_TRUE(test::pumpUntil([&] { return horizonte() > inserida; }));
    exec(QStringLiteral("update tervo_pcp.producao_automatica set mensagem_erro = 'b'"));
    const qint64 primeira = versao();
    // Each update must give the row a counter greater than its previous one.
    EXPECT_GT(primeira, inserida) << "a changed record takes the next change counter";
    exec(QStringLiteral("update tervo_pcp.producao_automatica set mensagem_erro = 'c'"));
    EXPECT_GT(versao(), primeira);
}

TEST_P(SchemaTest, AVersionTwoDatabaseGetsTheLabelArchive)
{
    const bool sqlite = GetParam() == test::Backend::Sqlite;
    const auto nome = [&](const char *tabela) {
        return sqlite ? QStringLiteral("\"tervo_pcp.%1\"").arg(QLatin1String(tabela))
                      : QStringLiteral("tervo_pcp.%1").arg(QLatin1String(tabela));
    };
    // Removes the three label-archive tables and one column of parametro_balanca.
    for (const char *t : {"etiqueta_arquivo", "reimpressao_etiqueta", "usuario_reimpressao_etiqueta"})
        database->executeScript(QStringLiteral("DROP TABLE %1").arg(nome(t)));
    database->executeScript(QStringLiteral("ALTER TABLE %1 DROP COLUMN dias_arquivo_etiqueta").arg(nome("parametro_balanca")));
    exec(QStringLiteral("update tervo.versao_esquema set versao = 2"));
    // Four missing items: three tables and one column.
    EXPECT_EQ(schema::missingSchemaItems(*database).size(), 4);
    const auto instalado = schema::installSchema(*database);
    EXPECT_EQ(instalado.previousVersion, 2);
    // The install recreates the three tables and adds the one column.
    EXPECT_EQ(instalado.createdTables, 3);
    EXPECT_EQ(instalado.addedColumns, 1);
    EXPECT_EQ(schema::schemaVersion(*database), schema::kSchemaVersion);
    EXPECT_TRUE(schema::missingSchemaItems(*database).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.etiqueta_arquivo")).toInt(), 0);
}

TEST_P(SchemaTest, AVersionThreeDatabaseGetsTheStationsHeartbeat)
{
    const bool sqlite = GetParam() == test::Backend::Sqlite;
    // Removes only the one table the version 3 upgrade creates.
    database->executeScript(sqlite ? QStringLiteral("DROP TABLE \"tervo_pcp.sinal_estacao\"")
                                   : QStringLiteral("DROP TABLE tervo_pcp.sinal_estacao"));
    exec(QStringLiteral("update tervo.versao_esquema set versao = 3"));
    // The missing table is reported by its qualified name, and it is the only item missing.
    EXPECT_EQ(schema::missingSchemaItems(*database), QStringList{QStringLiteral("tervo_pcp.sinal_estacao")});
    const auto instalado = schema::installSchema(*database);
    EXPECT_EQ(instalado.previousVersion, 3);
    EXPECT_EQ(instalado.createdTables, 1);
    EXPECT_EQ(schema::schemaVersion(*database), schema::kSchemaVersion);
    EXPECT_TRUE(schema::missingSchemaItems(*database).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tervo_pcp.sinal_estacao")).toInt(), 0);
}

TEST_P(SchemaTest, AVersionFourDatabaseKeepsItsArchivedLabelsAndGetsTheirResolution)
{
    const QString tabela = GetParam() == test::Backend::Sqlite ? QStringLiteral("\"tervo_pcp.etiqueta_arquivo\"")
                                                               : QStringLiteral("tervo_pcp.etiqueta_arquivo");
    // Removes the two columns the version 4 upgrade adds, then stamps the database as version 4.
    database->executeScript(QStringLiteral("ALTER TABLE %1 DROP COLUMN pontos_por_mm").arg(tabela));
    database->executeScript(QStringLiteral("ALTER TABLE %1 DROP COLUMN id_producao_automatica").arg(tabela));
    exec(QStringLiteral("update tervo.versao_esquema set versao = 4"));
    // A label archived by version 4.
    exec(QStringLiteral("insert into tervo_pcp.etiqueta_arquivo (id_etiqueta_arquivo, tipo, numero_caixa, conteudo) "
                        "values (5, 'C', '00000001007', :c)"),
         {{QStringLiteral("c"), qCompress(QByteArray("^XA^FDantiga^FS^XZ"))}});
    // QStringList equality is order-sensitive, so the two missing columns must be reported in this
    // order.
    EXPECT_EQ(schema::missingSchemaItems(*database),
              (QStringList{QStringLiteral("tervo_pcp.etiqueta_arquivo.pontos_por_mm"),
                           QStringLiteral("tervo_pcp.etiqueta_arquivo.id_producao_automatica")}));
    const auto instalado = schema::installSchema(*database);
    EXPECT_EQ(instalado.previousVersion, 4);
    EXPECT_EQ(instalado.createdTables, 0);
    EXPECT_EQ(instalado.addedColumns, 2);
    // The upgrade lands on version 5.
    EXPECT_EQ(schema::schemaVersion(*database), 5);
    EXPECT_TRUE(schema::missingSchemaItems(*database).isEmpty());
    const auto antiga = database->execute(
        QStringLiteral("select conteudo, pontos_por_mm from tervo_pcp.etiqueta_arquivo where id_etiqueta_arquivo = 5"), {});
    ASSERT_EQ(antiga.rows.size(), 1);
    // The archived content must survive the column additions byte for byte.
    EXPECT_EQ(qUncompress(antiga.rows[0][0].toByteArray()), QByteArray("^XA^FDantiga^FS^XZ"));
    // The new resolution column must stay null for the row that already existed.
    EXPECT_TRUE(antiga.rows[0][1].isNull()) << "a label of version 4 was given a resolution it was not made for";
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest, TERVO_BACKENDS);
