-- Title limits: 300 characters for titles, 100 for tag names, whichever
-- procedure sets them; bodies keep their own limit.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset

-- Each procedure that sets a title, for a type, at a length; the title is made
-- of the case number padded with the letter, so that tag names stay unique.
create temp table limit_cases (n serial, call text, type text, len integer, expected text);
insert into limit_cases (call, type, len, expected) values
  ('create_item', 'note', 300, 'ok'), ('create_item', 'note', 301, '22001'),
  ('create_item', 'project', 301, '22001'),
  ('create_item', 'tag', 100, 'ok'), ('create_item', 'tag', 101, '22001'),
  ('update_item', 'note', 300, 'ok'), ('update_item', 'note', 301, '22001'),
  ('update_item', 'tag', 100, 'ok'), ('update_item', 'tag', 101, '22001');
grant select on limit_cases to authenticated;

create function pg_temp.attempt(c limit_cases) returns text
language plpgsql as $$
declare
  v_title text := rpad(c.n::text, c.len, 'x');
  v_id uuid;
begin
  if c.call = 'create_item' then
    v_id := public.create_item(c.type, v_title);
  else
    v_id := public.create_item(c.type, 'short ' || c.n);
    perform public.update_item(v_id, 1, v_title, null);
  end if;
  if (select char_length(title) from public.get_item(v_id)) <> c.len then
    return 'stored otherwise';
  end if;
  return 'ok';
exception when others then
  return sqlstate;
end
$$;

select tests.login(:'olga');
select results_eq(
  'select call, type, len, pg_temp.attempt(c) from limit_cases c order by n',
  'select call, type, len, expected from limit_cases order by n',
  'titles up to 300 characters and tag names up to 100 are stored, longer ones refused');
select throws_ok(format('select create_item(%L, %L)', 'note', repeat('x', 301)), '22001',
  'TITLE_TOO_LONG: a title may have at most 300 characters, this one has 301',
  'the refusal says what the limit is');
select throws_ok(format('select create_item(%L, %L)', 'tag', repeat('x', 101)), '22001',
  'TITLE_TOO_LONG: a tag name may have at most 100 characters, this one has 101',
  'and for tags, the tag name limit');
select lives_ok(format('select create_item(%L, %L, %L)', 'note', 'long text', repeat('x', 100000)),
  'a body far longer than a title is still accepted');
select tests.logout();

-- A title stored before the limit stays until it is changed: saving the body
-- of such a note keeps working.
select tests.login(:'olga');
select create_item('note', 'old') as old_note \gset
select tests.logout();
alter table items disable trigger items_title_limit;
update items set title = repeat('y', 2000) where id = :'old_note';
alter table items enable trigger items_title_limit;
select tests.login(:'olga');
select lives_ok(format('select update_item(%L, null, null, %L)', :'old_note', '<p>more</p>'),
  'a note with an over-long stored title can still have its body saved');
select throws_ok(format('select update_item(%L, null, %L, null)', :'old_note', repeat('z', 2000)), '22001', null,
  'but a new over-long title is refused');
select tests.logout();

select * from finish();
rollback;
