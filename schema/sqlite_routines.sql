-- The schema's package behaviour that SQLite keeps in triggers. The package
-- variables are the connection's (ora_package_var, registered on every
-- connection the station opens or adopts).

-- pkg_lote_entrada: a lot entry deleted while v_cancelando_impressao is 1 is a
-- label that was not printed; the box and v_motivo_nao_impressao are kept.
CREATE TRIGGER IF NOT EXISTS "tervo_pcp.tg_lote_entrada_nao_impressao" AFTER DELETE ON "tervo_pcp.lote_entrada"
WHEN coalesce(ora_package_var('tervo_pcp.pkg_lote_entrada.v_cancelando_impressao'), 0) = 1
BEGIN
    INSERT INTO "tervo_pcp.lote_entrada_nao_impresso" (id_lote_entrada, numero_caixa, sequencial_produto, peso,
        id_linha_producao, id_tabela_pcp, motivo, data_criacao, usuario_criacao)
    VALUES (old.id_lote_entrada, old.numero_caixa, old.sequencial_produto, old.peso, old.id_linha_producao,
            old.id_tabela_pcp, ora_package_var('tervo_pcp.pkg_lote_entrada.v_motivo_nao_impressao'),
            ora_sysdate(), ora_user());
END;
