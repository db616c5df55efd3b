-- Full-text search: what text of an item is found, stemming in the three
-- languages, typos and prefixes, the order of the hits, and that nobody
-- finds what they cannot see.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset

select tests.login(:'olga');
select create_item('note', 'Мои книги', '<p>Полка в <strong>гостиной</strong></p>') as books \gset
select create_item('note', 'Reading notes', '<p>Chapter one of the <em>running</em> manual</p>') as reading \gset
select create_item('note', 'Canciones', '<p>La canción del verano</p>') as songs \gset
select create_item('list', 'Shopping') as shopping \gset
select set_list(:'shopping', 1, '[{"id":"a","text":"молоко","done":false},{"id":"b","text":"oat biscuits","done":true}]') as v1 \gset
select create_item('project', 'Garden') as garden \gset
select create_item('note', 'Notes about the garden', 'garden garden garden') as garden_notes \gset
select create_item('note', 'Old gardening tips') as old_tips \gset
select create_item('note', 'Trashed garden plan') as trashed \gset
select tests.logout();
update items set trashed_at = now() where id = :'trashed';

select tests.login(:'sam');
select create_item('note', 'Sam private garden diary', 'книги про сад') as sam_note \gset
select tests.logout();

-- Which items a query finds (as a sorted set of titles), as Olga.
create function pg_temp.found(p_query text) returns text
language plpgsql as $$
declare
  v text;
begin
  perform tests.login((select id from auth.users where email = 'olga@example.com'));
  select coalesce(string_agg(s.title, ' | ' order by s.title), '') into v from search_text(p_query, 50) s;
  perform tests.logout();
  return v;
end
$$;

create temp table cases (n serial, why text, query text, titles text);
insert into cases (why, query, titles) values
  ('Russian stemming: another form of the word', 'книга', 'Мои книги'),
  ('Russian stemming in the body', 'гостиная', 'Мои книги'),
  ('English stemming in the body', 'runs', 'Reading notes'),
  ('Spanish stemming, accents kept', 'canciones verano', 'Canciones'),
  ('a list entry', 'молоко', 'Shopping'),
  ('a done list entry as well', 'biscuit', 'Shopping'),
  ('letter case does not matter', 'SHOPPING', 'Shopping'),
  ('a word still being typed', 'shopp', 'Shopping'),
  ('the start of a Russian word', 'кни', 'Мои книги'),
  ('a typo in a title', 'shoping', 'Shopping'),
  ('a typo in a longer title', 'redaing notes', 'Reading notes'),
  ('every word must occur', 'книга молоко', ''),
  ('markup is not text', 'strong', ''),
  ('spaces only', '   ', ''),
  ('query syntax is taken as text', 'garden & | ! :* ('')', 'Garden | Notes about the garden | Old gardening tips'),
  ('trashed items and other people''s items are not found', 'garden', 'Garden | Notes about the garden | Old gardening tips'),
  ('another user''s private note never appears', 'diary', ''),
  ('not even through a typo of its title''s word', 'diarry', ''),
  ('nor through its body', 'сад', '');
grant select on cases to authenticated;

select results_eq('select why, pg_temp.found(query) from cases order by n',
  'select why, titles from cases order by n', 'each query finds exactly these items');

select tests.login(:'olga');
select results_eq($$select title from search_text('garden', 50)$$,
  $$values ('Garden'), ('Notes about the garden'), ('Old gardening tips')$$,
  'the exact title first, then the title words, then the body and the stems');
select results_eq($$select count(*)::integer from search_text('garden', 2)$$, $$values (2)$$, 'the limit holds');
select results_eq(format($$select item_id, item_type from search_text('shopping', 50)$$),
  format($$values (%L::uuid, 'list')$$, :'shopping'), 'hits carry the id and the type');
select tests.logout();

-- The index follows every change of the text.
select tests.login(:'olga');
select update_item(:'reading', null, 'Кулинарные рецепты', null) as v2 \gset
select set_list(:'shopping', 2, '[{"id":"a","text":"хлеб","done":false}]') as v3 \gset
select tests.logout();
select is(pg_temp.found('рецепт'), 'Кулинарные рецепты', 'a new title is found');
select is(pg_temp.found('reading'), '', 'the old one is not');
select is(pg_temp.found('рецнпты'), 'Кулинарные рецепты', 'a typo finds a word of the new title');
select is(pg_temp.found('хлебом'), 'Shopping', 'new list entries are found');
select is(pg_temp.found('молоко'), '', 'removed ones are not');

-- Sharing: Sam finds Olga's note once it is granted, and not after.
select is((select count(*)::integer from (select tests.login(:'sam')) l, search_text('книги', 50) s), 1,
  'Sam finds only his own note');
select tests.logout();
insert into item_access (item_id, user_id, level) values (:'books', :'sam', 'reader');
select tests.login(:'sam');
select results_eq($$select title from search_text('книги', 50) order by title$$,
  $$values ('Sam private garden diary'), ('Мои книги')$$, 'a granted item is found');
select tests.logout();

select throws_ok($$select search_text('x', 50)$$, '42501', null, 'a signed-out caller may not search');

select * from finish();
rollback;
