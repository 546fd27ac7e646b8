-- Oracle built-ins the station's statements use, and the schema's package
-- routines, as PostgreSQL functions. A package routine PKG.NAME of schema S
-- is S.pkg__name (the SQL translation layer maps the names).

CREATE OR REPLACE FUNCTION public.nvl(anycompatible, anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS 'SELECT coalesce($1, $2)';

CREATE OR REPLACE FUNCTION public.decode(anyelement, anyelement, anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS 'SELECT CASE WHEN $1 = $2 OR ($1 IS NULL AND $2 IS NULL) THEN $3 END';
CREATE OR REPLACE FUNCTION public.decode(anyelement, anyelement, anycompatible, anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS 'SELECT CASE WHEN $1 = $2 OR ($1 IS NULL AND $2 IS NULL) THEN $3 ELSE $4 END';
CREATE OR REPLACE FUNCTION public.decode(anyelement, anyelement, anycompatible, anyelement, anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS
    'SELECT CASE WHEN $1 = $2 OR ($1 IS NULL AND $2 IS NULL) THEN $3
                 WHEN $1 = $4 OR ($1 IS NULL AND $4 IS NULL) THEN $5 END';
CREATE OR REPLACE FUNCTION public.decode(anyelement, anyelement, anycompatible, anyelement, anycompatible, anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS
    'SELECT CASE WHEN $1 = $2 OR ($1 IS NULL AND $2 IS NULL) THEN $3
                 WHEN $1 = $4 OR ($1 IS NULL AND $4 IS NULL) THEN $5 ELSE $6 END';

CREATE OR REPLACE FUNCTION public.trunc(timestamp) RETURNS timestamp(0)
    LANGUAGE sql IMMUTABLE AS 'SELECT date_trunc(''day'', $1)';

-- TO_CHAR of a number with Oracle's NLS argument: D and G print its characters.
CREATE OR REPLACE FUNCTION public.to_char(valor numeric, formato text, nls text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$
    SELECT translate(pg_catalog.to_char(valor, translate(formato, 'DdGg', '..,,')), '.,',
                     coalesce(substring(nls from '=\s*''(..)'''), '.,')) $$;
CREATE OR REPLACE FUNCTION public.to_char(valor double precision, formato text, nls text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.to_char(valor::numeric, formato, nls) $$;
CREATE OR REPLACE FUNCTION public.to_number(text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS 'SELECT trim($1)::numeric';

-- Package variables live for the session, as Oracle's do.
CREATE OR REPLACE FUNCTION public.ora_set_package_var(name text, value text) RETURNS void
    LANGUAGE sql AS $$ SELECT set_config('tervo_pkg.' || replace(lower(name), '.', '__'), coalesce(value, ''), false) $$;
CREATE OR REPLACE FUNCTION public.ora_set_package_var(name text, value numeric) RETURNS void
    LANGUAGE sql AS $$ SELECT public.ora_set_package_var(name, value::text) $$;
CREATE OR REPLACE FUNCTION public.ora_set_package_var(name text, value timestamp) RETURNS void
    LANGUAGE sql AS $$ SELECT public.ora_set_package_var(name, to_char(value, 'YYYY-MM-DD HH24:MI:SS')) $$;
CREATE OR REPLACE FUNCTION public.ora_package_var(name text) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT nullif(current_setting('tervo_pkg.' || replace(lower(name), '.', '__'), true), '') $$;

CREATE OR REPLACE FUNCTION tervo.pkg_tervo__set_empresa(codigo numeric) RETURNS void
    LANGUAGE sql AS $$ SELECT set_config('tervo_pkg.empresa', codigo::text, false) $$;
CREATE OR REPLACE FUNCTION tervo.pkg_tervo__get_empresa() RETURNS numeric
    LANGUAGE sql STABLE AS $$ SELECT coalesce(nullif(current_setting('tervo_pkg.empresa', true), '')::numeric, 1) $$;

CREATE OR REPLACE FUNCTION tervo.set_nls_parameters() RETURNS void
    LANGUAGE sql AS $$ SELECT set_config('DateStyle', 'ISO, DMY', false) $$;

-- Role activation with a password: the password's SHA-256 is the setting kept
-- in tervo.config_papel (none set: the role is open, as on a fresh install).
CREATE OR REPLACE FUNCTION tervo.habilitar_papel(senha text) RETURNS void
    LANGUAGE plpgsql AS $$
DECLARE
    esperado text;
BEGIN
    SELECT senha_papel_sha256 INTO esperado FROM tervo.config_papel LIMIT 1;
    IF coalesce(esperado, '') <> '' AND esperado <> encode(sha256(convert_to(coalesce(senha, ''), 'UTF8')), 'hex') THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''TERVO_USER''';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tervo_user') AND pg_has_role('tervo_user', 'MEMBER') THEN
        EXECUTE 'SET ROLE tervo_user';
    END IF;
END $$;

CREATE OR REPLACE FUNCTION tervo.pkg_erro__mensagem_erro(mensagem text) RETURNS text
    LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT m.mensagem FROM tervo.mensagem_erro m
                      WHERE strpos($1, m.padrao) > 0
                      ORDER BY length(m.padrao) DESC, m.id_mensagem_erro LIMIT 1), $1) $$;

-- An order bound to a shift is visible only while that shift runs.
CREATE OR REPLACE FUNCTION tervo_pcp.pkg_linha_producao__visualizaopturno(op numeric) RETURNS numeric
    LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT CASE WHEN t.hora_inicio_turno IS NULL OR t.hora_fim_turno IS NULL THEN 1
                                 WHEN to_char(localtimestamp, 'HH24:MI') BETWEEN t.hora_inicio_turno AND t.hora_fim_turno THEN 1
                                 ELSE 0 END
                       FROM tervo_pcp.tabela_pcp t WHERE t.id_tabela_pcp = $1), 1)::numeric $$;

CREATE OR REPLACE FUNCTION tervo_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(op numeric) RETURNS text
    LANGUAGE sql STABLE AS $$
    SELECT CASE situacao WHEN 'I' THEN 'Iniciada' WHEN 'F' THEN 'Finalizada' WHEN 'C' THEN 'Cancelada'
                         ELSE 'Programada' END
      FROM tervo_pcp.tabela_pcp WHERE id_tabela_pcp = $1 $$;

CREATE OR REPLACE FUNCTION tervo_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(item numeric, porta text) RETURNS void
    LANGUAGE sql AS $$ UPDATE tervo_pcp.parametro_balanca_item SET porta = $2 WHERE id_parametro_balanca_item = $1 $$;

CREATE OR REPLACE FUNCTION tervo_ven.pkg_layout_exp__setar_data_utilizacao(id_layout numeric) RETURNS void
    LANGUAGE sql AS $$ UPDATE tervo_ven.layout_exp SET data_utilizacao = localtimestamp(0) WHERE id_layout_exp = $1 $$;

CREATE OR REPLACE FUNCTION tervo_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
    LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO tervo_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)
        SELECT codigo_empresa, data, chave, especie, documento, descricao_erro FROM tervo_fis.inconsistencia_pendente;
    DELETE FROM tervo_fis.inconsistencia_pendente;
END $$;

CREATE OR REPLACE FUNCTION tervo_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
    LANGUAGE sql AS $$ SELECT NULL::void $$;

CREATE OR REPLACE FUNCTION tervo_pcp.pkg_conta_corrente_lote__incluir(
    p_id_lote_entrada numeric, p_id_documento numeric, p_id_item_documento numeric, p_id_nota_fiscal numeric,
    p_id_item_nota_fiscal numeric, p_id_ordem numeric, p_sequencial_produto numeric, p_codigo_almoxarifado numeric,
    p_numero_caixa text, p_data_producao timestamp, p_peso numeric, p_id_lote_origem numeric,
    p_tipo_movimento numeric, p_especie_movimento text, p_observacao text, p_estorno text, p_quantidade numeric)
    RETURNS void LANGUAGE sql AS $$
    INSERT INTO tervo_pcp.conta_corrente_lote (id_conta_corrente_lote, id_lote_entrada, id_documento, id_item_documento,
        id_nota_fiscal, id_item_nota_fiscal, id_ordem, sequencial_produto, codigo_almoxarifado, numero_caixa,
        data_producao, peso, id_lote_origem, tipo_movimento, especie_movimento, observacao, estorno, quantidade,
        data_criacao)
    VALUES (nextval('tervo_pcp.sq_conta_corrente_lote'), $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14,
            $15, $16, $17, localtimestamp(0)) $$;

-- pkg_lote_entrada: a lot entry deleted while v_cancelando_impressao is 1 is a
-- label that was not printed; the box and v_motivo_nao_impressao are kept.
CREATE OR REPLACE FUNCTION tervo_pcp.pkg_lote_entrada__registrar_nao_impressao() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    IF coalesce(public.ora_package_var('tervo_pcp.pkg_lote_entrada.v_cancelando_impressao'), '0')::numeric = 1 THEN
        INSERT INTO tervo_pcp.lote_entrada_nao_impresso (id_lote_entrada, numero_caixa, sequencial_produto, peso,
            id_linha_producao, id_tabela_pcp, motivo, data_criacao, usuario_criacao)
        VALUES (OLD.id_lote_entrada, OLD.numero_caixa, OLD.sequencial_produto, OLD.peso, OLD.id_linha_producao,
                OLD.id_tabela_pcp, public.ora_package_var('tervo_pcp.pkg_lote_entrada.v_motivo_nao_impressao'),
                localtimestamp(0), upper(current_user));
    END IF;
    RETURN OLD;
END $$;
CREATE OR REPLACE TRIGGER tg_lote_entrada_nao_impressao AFTER DELETE ON tervo_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.pkg_lote_entrada__registrar_nao_impressao();

-- A production record written, inserted or changed (also through its lot
-- entry's shown columns), takes as its change counter the id of the transaction
-- that writes it, so that the monitor reads it again. Ids and sequence values are
-- drawn before their commit, in another order; so the monitor does not read from
-- the highest counter it has seen but from horizonte_versao: the lowest
-- transaction id still running when it last read. Every transaction below that
-- had ended by then, and what it committed was read.
CREATE OR REPLACE FUNCTION tervo_pcp.tg_producao_automatica_versao() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    NEW.versao := pg_current_xact_id()::text::numeric;
    RETURN NEW;
END $$;
CREATE OR REPLACE TRIGGER tg_producao_automatica_versao
    BEFORE INSERT OR UPDATE ON tervo_pcp.producao_automatica
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.tg_producao_automatica_versao();

-- Stable, so that it sees the snapshot of the statement that calls it.
CREATE OR REPLACE FUNCTION tervo_pcp.pkg_producao_automatica__horizonte_versao() RETURNS numeric
    LANGUAGE sql STABLE AS $$ SELECT pg_snapshot_xmin(pg_current_snapshot())::text::numeric $$;

CREATE OR REPLACE FUNCTION tervo_pcp.tg_lote_entrada_monitor() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    UPDATE tervo_pcp.producao_automatica SET versao = versao WHERE id_lote_entrada = OLD.id_lote_entrada;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER tg_lote_entrada_monitor_alterado
    AFTER UPDATE OF id_tabela_pcp, numero_caixa, peso, tara_total, quantidade, data_etiqueta
    ON tervo_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.tg_lote_entrada_monitor();
CREATE OR REPLACE TRIGGER tg_lote_entrada_monitor_excluido
    AFTER DELETE ON tervo_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.tg_lote_entrada_monitor();

-- Lots of one production day are opened and filled by one station at a time:
-- held until the caller's transaction ends, so the day's lot sequence and a
-- lot's produced weight are read and written with no other station in between.
CREATE OR REPLACE FUNCTION tervo_pcp.pkg_lote_separacao__bloquear_dia(p_data_lote timestamp) RETURNS numeric
    LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(724310, to_char(p_data_lote, 'YYYYMMDD')::integer);
    RETURN 1;
END $$;

-- An order item's produced boxes and weight (its lot entries with producao = 1)
-- follow every insert, delete and change of a lot entry in the writer's own
-- transaction, so they equal the entries' sum at every commit.
CREATE OR REPLACE FUNCTION tervo_pcp.tg_lote_entrada_produzido() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' AND OLD.producao = 1 AND OLD.id_item_tabela_pcp IS NOT NULL THEN
        UPDATE tervo_pcp.item_tabela_pcp_produzido
           SET caixas = caixas - 1, peso = peso - coalesce(OLD.peso, 0),
               caixas_com_peso = caixas_com_peso - CASE WHEN OLD.peso IS NULL THEN 0 ELSE 1 END
         WHERE id_item_tabela_pcp = OLD.id_item_tabela_pcp;
    END IF;
    IF TG_OP <> 'DELETE' AND NEW.producao = 1 AND NEW.id_item_tabela_pcp IS NOT NULL THEN
        INSERT INTO tervo_pcp.item_tabela_pcp_produzido AS t (id_item_tabela_pcp, caixas, peso, caixas_com_peso)
        VALUES (NEW.id_item_tabela_pcp, 1, coalesce(NEW.peso, 0), CASE WHEN NEW.peso IS NULL THEN 0 ELSE 1 END)
        ON CONFLICT (id_item_tabela_pcp) DO UPDATE
           SET caixas = t.caixas + 1, peso = t.peso + excluded.peso,
               caixas_com_peso = t.caixas_com_peso + excluded.caixas_com_peso;
    END IF;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER tg_lote_entrada_produzido
    AFTER INSERT OR DELETE OR UPDATE OF producao, peso, id_item_tabela_pcp ON tervo_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.tg_lote_entrada_produzido();
