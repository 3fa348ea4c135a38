-- quvexa.region_file: another region table, set by superusers only; one
-- that cannot be read stops the query with one clear ERROR. The test's
-- server has test-regions.mdb (110000 测试省, 110100 测试市, 110105 测试区)
-- and not-a-database.mdb in its data directory.
SET datestyle = ISO;
CREATE EXTENSION IF NOT EXISTS quvexa;
CREATE TABLE texts AS SELECT (ARRAY['11010519491231002X', '440106199001010013'])[1 + i % 2] AS id
  FROM generate_series(1, 1000) AS i;

SET quvexa.region_file = 'test-regions.mdb';
SELECT id, r.verdict, r.province, r.city, r.county, cnid_region(id), cnid_valid(id, '2025-06-30'), cnid_normalize(id)
  FROM (VALUES ('11010519491231002X'), ('440106199001010013')) AS c(id), cnid_check(id, '2025-06-30') AS r;
-- Parallel workers take the leader's setting (the leader reads no rows).
SET max_parallel_workers_per_gather = 2;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET parallel_leader_participation = off;
EXPLAIN (COSTS OFF) SELECT cnid_region(id) FROM texts;
SELECT cnid_region(id), count(*) FROM texts GROUP BY 1 ORDER BY 1;
RESET max_parallel_workers_per_gather;
RESET parallel_leader_participation;
RESET quvexa.region_file;
SELECT cnid_region('11010519491231002X');

-- A setting undone with its transaction gives the checker it had.
BEGIN;
SET LOCAL quvexa.region_file = 'test-regions.mdb';
SELECT cnid_region('11010519491231002X');
ROLLBACK;
SELECT cnid_region('11010519491231002X');

-- Unreadable: the first row needing it fails, and the query with it.
SET quvexa.region_file = 'no-such.mdb';
SELECT count(*) FROM texts WHERE cnid_valid(id, '2025-06-30');
SELECT cnid_normalize(id) FROM texts;
SET quvexa.region_file = 'not-a-database.mdb';
SELECT (cnid_check(id, '2025-06-30')).verdict FROM texts;
RESET quvexa.region_file;
SELECT count(*) FILTER (WHERE cnid_valid(id, '2025-06-30')) FROM texts;

-- Superusers only; the functions themselves are everyone's.
CREATE ROLE quvexa_clerk;
GRANT SELECT ON texts TO quvexa_clerk;
SET ROLE quvexa_clerk;
SET quvexa.region_file = 'test-regions.mdb';
SELECT count(*) FILTER (WHERE cnid_valid(id, '2025-06-30')), min(cnid_region(id)) FROM texts;
RESET ROLE;
DROP OWNED BY quvexa_clerk;
DROP ROLE quvexa_clerk;
