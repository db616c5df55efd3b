-- Bench-only fixture of bench/search.sh, loaded into its throw-away cluster.
create schema if not exists searchbench;

create or replace function searchbench.user(p_email text) returns uuid
language plpgsql
as $$
declare
  v_id uuid;
begin
  insert into auth.users (aud, role, email, encrypted_password, email_confirmed_at, raw_user_meta_data)
  values ('authenticated', 'authenticated', p_email, 'x', now(),
          jsonb_build_object('display_name', 'Bench ' || split_part(p_email, '@', 1)))
  returning id into v_id;
  update public.profiles set approved = true where id = v_id;
  return v_id;
end
$$;

-- A made-up word for each number: Latin or Cyrillic syllables, so that the
-- stemmers see words of both alphabets.
create or replace function searchbench.word(n integer) returns text
language sql immutable
as $$
  select string_agg(case when n % 2 = 0
                         then (array['ka','lo','mi','ne','tor','van','pel','rus','so','dek'])[1 + (n / p) % 10]
                         else (array['ка','ло','ми','не','тор','ван','пел','рус','со','дек'])[1 + (n / p) % 10] end,
                    '' order by p)
    from unnest(array[1, 10, 100, 1000]) p
$$;

create table if not exists searchbench.vocab (n integer primary key, w text not null);
insert into searchbench.vocab select g, searchbench.word(g) from generate_series(0, 4999) g on conflict do nothing;

-- p_count words for each seed of p_seeds, drawn with a skew: a few very
-- common, most rare (out of 5,000).
create or replace function searchbench.words(p_seeds integer[], p_count integer)
returns table (seed integer, words text)
language sql stable
as $$
  select s.seed, string_agg(v.w, ' ' order by k)
    from unnest(p_seeds) s (seed)
    cross join generate_series(1, p_count) k
    join searchbench.vocab v
      on v.n = (abs(hashint4(s.seed * 100 + k)) % 5000) * (abs(hashint4(s.seed * 100 + k + 7)) % 100) / 100
   group by s.seed
$$;

-- p_count items of p_user set-wise: notes with bodies, lists with entries,
-- tasks and projects with titles only; every 2,000th note is about books.
-- The search documents are made at the end, set-wise, as the row triggers
-- would make them one by one.
create or replace function searchbench.fill(p_user uuid, p_count integer, p_seed integer) returns void
language plpgsql
as $$
begin
  alter table public.items disable trigger items_search;
  alter table public.list_details disable trigger list_details_search;
  create temp table new_items on commit drop as
  select gen_random_uuid() as id, g,
         case when g % 20 < 12 then 'note' when g % 20 < 15 then 'list' when g % 20 < 18 then 'task' else 'project' end as type,
         case when g % 2000 = 0 then 'Библиотека: книги ' || g else t.words end as title
    from generate_series(1, p_count) g
    join searchbench.words(array(select p_seed + x from generate_series(1, p_count) x), 4) t on t.seed = p_seed + g;
  create temp table new_bodies on commit drop as
  select n.id, b.words
    from new_items n
    join searchbench.words(array(select p_seed + x.g + p_count from new_items x where x.type in ('note', 'list')), 40) b
      on b.seed = p_seed + n.g + p_count;
  insert into public.items (id, type, title, body, created_by, updated_by, created_at, updated_at)
  select n.id, n.type, n.title,
         case when n.type = 'note' then '<p>' || b.words || '</p>' end,
         p_user, p_user, now() - n.g * interval '1 minute', now() - n.g * interval '1 minute'
    from new_items n left join new_bodies b on b.id = n.id;
  insert into public.item_access (item_id, user_id, level, granted_by)
  select n.id, p_user, 'owner', p_user from new_items n;
  insert into public.list_details (item_id, rows)
  select n.id, (select jsonb_agg(jsonb_build_object('id', 'e' || k, 'text', w, 'done', false))
                  from regexp_split_to_table(b.words, ' ') with ordinality e (w, k) where k <= 16)
    from new_items n join new_bodies b on b.id = n.id where n.type = 'list';
  insert into app.search_docs (item_id, doc, title_doc, title_key)
  select i.id, t.v || setweight(app.search_vector(app.search_body(i.id, i.type, i.body)), 'B'), t.v,
         left(lower(coalesce(i.title, '')), 300)
    from new_items n join public.items i on i.id = n.id
    cross join lateral (select setweight(app.search_vector(i.title), 'A') as v) t;
  alter table public.items enable trigger items_search;
  alter table public.list_details enable trigger list_details_search;
  drop table new_items;
  drop table new_bodies;
end
$$;

create or replace function searchbench.cpu_ticks() returns bigint
language sql
as $$
  select split_part(s, ' ', 14)::bigint + split_part(s, ' ', 15)::bigint from pg_read_file('/proc/self/stat') s
$$;

-- Median and 95th percentile (ms) of p_runs runs of a query made as p_user,
-- the server's CPU time per run (ms, to 10 ms over all runs) and the rows of
-- the last run.
create or replace function searchbench.time_read(p_user uuid, p_query text, p_runs integer)
returns table (median_ms numeric, p95_ms numeric, cpu_ms numeric, row_count bigint)
language plpgsql
as $$
declare
  v_t timestamptz;
  v_ms double precision[] := '{}';
  v_rows bigint;
  v_cpu bigint;
begin
  perform set_config('request.jwt.claim.sub', p_user::text, true);
  perform set_config('request.jwt.claims', json_build_object('sub', p_user, 'role', 'authenticated')::text, true);
  execute p_query into v_rows;  -- warm-up, not counted
  v_cpu := searchbench.cpu_ticks();
  for i in 1..p_runs loop
    v_t := clock_timestamp();
    execute p_query into v_rows;
    v_ms := v_ms || extract(epoch from clock_timestamp() - v_t) * 1000;
  end loop;
  return query
  select round((percentile_cont(0.5) within group (order by x))::numeric, 1),
         round((percentile_cont(0.95) within group (order by x))::numeric, 1),
         round((searchbench.cpu_ticks() - v_cpu) * 10.0 / p_runs, 1), v_rows
    from unnest(v_ms) x;
end
$$;
