-- A production record written, inserted or changed (also through its lot
-- entry's shown columns), takes the next value of its change counter, so that
-- the monitor reads it again. A writer holds the file's write lock until it
-- commits, so the counter is drawn in commit order: a reader that saw counter
-- n has seen every record up to n.
-- Plain SQL only: other programs writing the file have none of our functions.

CREATE TRIGGER IF NOT EXISTS "tervo_pcp.tg_producao_automatica_versao_inclusao"
AFTER INSERT ON "tervo_pcp.producao_automatica" FOR EACH ROW
BEGIN
    UPDATE "tervo.sequencia" SET valor = valor + incremento
     WHERE nome = 'tervo_pcp.sq_versao_producao_automatica';
    UPDATE "tervo_pcp.producao_automatica"
       SET versao = (SELECT valor FROM "tervo.sequencia" WHERE nome = 'tervo_pcp.sq_versao_producao_automatica')
     WHERE rowid = new.rowid;
END;

CREATE TRIGGER IF NOT EXISTS "tervo_pcp.tg_producao_automatica_versao"
AFTER UPDATE ON "tervo_pcp.producao_automatica" FOR EACH ROW
WHEN new.versao IS old.versao
BEGIN
    UPDATE "tervo.sequencia" SET valor = valor + incremento
     WHERE nome = 'tervo_pcp.sq_versao_producao_automatica';
    UPDATE "tervo_pcp.producao_automatica"
       SET versao = (SELECT valor FROM "tervo.sequencia" WHERE nome = 'tervo_pcp.sq_versao_producao_automatica')
     WHERE id_producao_automatica = new.id_producao_automatica;
END;

CREATE TRIGGER IF NOT EXISTS "tervo_pcp.tg_lote_entrada_monitor_alterado"
AFTER UPDATE OF id_tabela_pcp, numero_caixa, peso, tara_total, quantidade, data_etiqueta
ON "tervo_pcp.lote_entrada" FOR EACH ROW
BEGIN
    UPDATE "tervo_pcp.producao_automatica" SET versao = versao WHERE id_lote_entrada = old.id_lote_entrada;
END;

CREATE TRIGGER IF NOT EXISTS "tervo_pcp.tg_lote_entrada_monitor_excluido"
AFTER DELETE ON "tervo_pcp.lote_entrada" FOR EACH ROW
BEGIN
    UPDATE "tervo_pcp.producao_automatica" SET versao = versao WHERE id_lote_entrada = old.id_lote_entrada;
END;

-- An order item's produced boxes and weight (its lot entries with producao = 1)
-- follow every insert, delete and change of a lot entry in the writer's own
-- transaction, so they equal the entries' sum at every commit.
CREATE TRIGGER IF NOT EXISTS "tervo_pcp.tg_lote_entrada_produzido_incluido"
AFTER INSERT ON "tervo_pcp.lote_entrada" FOR EACH ROW
WHEN new.producao = 1 AND new.id_item_tabela_pcp IS NOT NULL
BEGIN
    INSERT INTO "tervo_pcp.item_tabela_pcp_produzido" (id_item_tabela_pcp, caixas, peso, caixas_com_peso)
    VALUES (new.id_item_tabela_pcp, 1, coalesce(new.peso, 0), new.peso IS NOT NULL)
    ON CONFLICT (id_item_tabela_pcp) DO UPDATE
       SET caixas = caixas + 1, peso = peso + excluded.peso, caixas_com_peso = caixas_com_peso + excluded.caixas_com_peso;
END;

CREATE TRIGGER IF NOT EXISTS "tervo_pcp.tg_lote_entrada_produzido_excluido"
AFTER DELETE ON "tervo_pcp.lote_entrada" FOR EACH ROW
WHEN old.producao = 1 AND old.id_item_tabela_pcp IS NOT NULL
BEGIN
    UPDATE "tervo_pcp.item_tabela_pcp_produzido"
       SET caixas = caixas - 1, peso = peso - coalesce(old.peso, 0), caixas_com_peso = caixas_com_peso - (old.peso IS NOT NULL)
     WHERE id_item_tabela_pcp = old.id_item_tabela_pcp;
END;

CREATE TRIGGER IF NOT EXISTS "tervo_pcp.tg_lote_entrada_produzido_alterado"
AFTER UPDATE OF producao, peso, id_item_tabela_pcp ON "tervo_pcp.lote_entrada" FOR EACH ROW
BEGIN
    UPDATE "tervo_pcp.item_tabela_pcp_produzido"
       SET caixas = caixas - 1, peso = peso - coalesce(old.peso, 0), caixas_com_peso = caixas_com_peso - (old.peso IS NOT NULL)
     WHERE old.producao = 1 AND id_item_tabela_pcp = old.id_item_tabela_pcp;
    INSERT INTO "tervo_pcp.item_tabela_pcp_produzido" (id_item_tabela_pcp, caixas, peso, caixas_com_peso)
    SELECT new.id_item_tabela_pcp, 1, coalesce(new.peso, 0), new.peso IS NOT NULL
     WHERE new.producao = 1 AND new.id_item_tabela_pcp IS NOT NULL
    ON CONFLICT (id_item_tabela_pcp) DO UPDATE
       SET caixas = caixas + 1, peso = peso + excluded.peso, caixas_com_peso = caixas_com_peso + excluded.caixas_com_peso;
END;
