-- The functions in parallel plans: each worker opens its own checker and
-- gives the leader's answers.
SET datestyle = ISO;
CREATE EXTENSION IF NOT EXISTS quvexa;
CREATE FUNCTION workers_launched(query text) RETURNS int LANGUAGE plpgsql AS $$
DECLARE
  plan jsonb;
BEGIN
  EXECUTE 'EXPLAIN (ANALYZE, FORMAT JSON) ' || query INTO plan;
  RETURN jsonb_path_query_first(plan, 'strict $.**."Workers Launched"');
END $$;
CREATE TABLE many AS
  SELECT (ARRAY['11010519491231002X', '110105491231002', '110105194912310021', '', '450101203408189210'])[1 + i % 5] AS id
  FROM generate_series(1, 50000) AS i;
ANALYZE many;
CREATE TABLE serial_answers AS
  SELECT cnid_valid(id, '2025-06-30') AS valid, (cnid_check(id, '2025-06-30')).verdict, count(*)
  FROM many GROUP BY 1, 2;

SET max_parallel_workers_per_gather = 2;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
EXPLAIN (COSTS OFF) SELECT count(*) FROM many WHERE cnid_valid(id, '2025-06-30');
EXPLAIN (COSTS OFF) SELECT count(*) FROM many WHERE cnid_normalize(id) IS NOT NULL AND cnid_valid(id);
SELECT workers_launched($$SELECT count(*) FROM many WHERE cnid_valid(id, '2025-06-30')$$);
SELECT workers_launched($$SELECT cnid_valid(id, '2025-06-30'), (cnid_check(id, '2025-06-30')).verdict, count(*) FROM many GROUP BY 1, 2$$);
-- The workers alone, against the answers of one process.
SET parallel_leader_participation = off;
SELECT cnid_valid(id, '2025-06-30') AS valid, (cnid_check(id, '2025-06-30')).verdict, count(*)
  FROM many GROUP BY 1, 2
  EXCEPT ALL SELECT * FROM serial_answers;
SELECT count(*) FILTER (WHERE cnid_valid(id, '2025-06-30')) AS valid, count(cnid_normalize(id)) AS normalized FROM many;
