-- The section tree cases (which rows each read returns, and that nothing of
-- other users' items shows through), among a large account with thousands of
-- items and links and ninety-nine users sharing with it.
\set with_scale_fixture 1
\ir section_trees.sql
