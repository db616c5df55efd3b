-- Internal helpers are for the procedures only. New functions in schema app
-- are not executable by PUBLIC by default, and the ones created so far lose
-- that right as well; the two used inside table policies stay callable.
alter default privileges in schema app revoke execute on functions from public;
revoke all on all functions in schema app from public;
grant execute on function app.my_level(uuid), app.level_rank(text) to anon, authenticated, service_role;
