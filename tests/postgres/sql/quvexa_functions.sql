-- The functions of one answer each, on texts and days chosen for their
-- edges.
SET datestyle = ISO;
CREATE EXTENSION IF NOT EXISTS quvexa;

-- The 18-character form: mended where the library mends, given whatever
-- the day and the region table, NULL for every other document and damage.
SELECT id, cnid_normalize(id) FROM (VALUES
  ('11010519491231002X'), ('110105491231002'), ('11010519491231002x'), ('  110105491231002 '),
  ('１１０１０５１９４９１２３１００２Ｘ'), ('="11010519491231002X"'), ('450101203408189210'),
  ('187865193802283146'), ('990105491231002'), ('150204201500082605'), ('110105194912310021'),
  ('810000198706120037'), ('932999198501010010'), ('110105********002X'), ('4.32826E+17'),
  ('110105 19491231 002X'), ('11O1O519491231002X')) AS c(id);

-- Valid on a day: born on 2034-08-18, so not before it; days past the
-- library's years 1 to 9999 judged as the nearest it takes.
SELECT day, cnid_valid('450101203408189210', day) FROM (VALUES
  (date '2034-08-17'), ('2034-08-18'), ('infinity'), ('-infinity'), ('12000-01-01'), ('0001-01-01 BC')) AS d(day);
-- The default day is the caller's current_date.
SELECT count(*) FILTER (WHERE cnid_valid(id) IS DISTINCT FROM cnid_valid(id, current_date)) AS unlike_current_date
  FROM (VALUES ('11010519491231002X'), ('450101203408189210'), ('123')) AS c(id);

-- Birth date and sex whatever the day, NULL where the number has none.
SELECT id, cnid_birth_date(id), cnid_sex(id) FROM (VALUES
  ('11010519491231002X'), ('110105491231002'), ('450101203408189210'), ('110105200002290013'),
  ('810000198706120037'), ('150204201500082605'), ('USA310068052712'), ('A123456(3)')) AS c(id);
SET quvexa.lang = en;
SELECT cnid_sex('440106199001010013') AS male, cnid_sex('11010519491231002X') AS female;
RESET quvexa.lang;

-- Completed years (周岁): a year is complete on the day after the
-- birthday; 29 February's falls on 28 February in a common year; none
-- before birth nor at infinity; past 9999 the years keep counting.
SELECT id, on_day, cnid_age(id, on_day) FROM (VALUES
  ('11010519491231002X', date '1949-12-30'), ('11010519491231002X', '1949-12-31'),
  ('11010519491231002X', '2025-12-31'), ('11010519491231002X', '2026-01-01'),
  ('110105200002290013', '2001-02-28'), ('110105200002290013', '2001-03-01'),
  ('110105200002290013', '2004-02-29'), ('110105200002290013', '2004-03-01'),
  ('11010519491231002X', '9999-12-31'), ('11010519491231002X', '12000-01-01'),
  ('110105200002290013', '12000-02-29'), ('110105200002290013', '12000-03-01'),
  ('11010519491231002X', 'infinity'), ('11010519491231002X', '-infinity'),
  ('123', '2025-06-30')) AS c(id, on_day);

-- The region's names joined; a residence permit's province alone.
SELECT id, cnid_region(id) FROM (VALUES
  ('11010519491231002X'), ('440106199001010013'), ('810000198706120037'), ('830000197608150047'),
  ('187865193802283146'), ('123')) AS c(id);
