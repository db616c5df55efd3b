-- Typos: a query whose words find nothing is tried again with each word
-- replaced by the title words spelt most like it. Comparing the query with
-- every title by trigrams took a scan of most of the trigram index when titles
-- share many syllables; the words of all titles are few beside the titles, so
-- finding the likely words there and then the titles holding them through the
-- word index stays fast however many items there are.

-- Every word ever used in a title, lower-cased as queries are. Words are not
-- removed when their titles change: a word nobody uses any more only makes a
-- match that finds no item.
create table app.search_words (
  word text primary key
);
alter table app.search_words enable row level security;
revoke all on app.search_words from public, anon, authenticated;
-- Nearest words first: the few most alike are read off the index in order.
create index search_words_trgm on app.search_words using gist (word extensions.gist_trgm_ops);

-- The words of a title as the query is split; one or two letters say too
-- little to be spelt like anything, very long ones are no words.
create or replace function app.title_words(p_title_key text) returns setof text
language sql immutable
set search_path = ''
as $$
  select distinct w
    from regexp_split_to_table(coalesce(p_title_key, ''), '[][\s,.;:!?(){}<>"`&|*\\/+=~^@#$%''-]+') w
   where char_length(w) between 3 and 40
$$;

create or replace function app.search_words_add() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  insert into app.search_words (word)
  select distinct w from new_docs n cross join lateral app.title_words(n.title_key) w
  on conflict do nothing;
  return null;
end
$$;

-- Statement triggers: documents written many at a time add their words in one go.
create trigger search_docs_words_insert
  after insert on app.search_docs
  referencing new table as new_docs
  for each statement execute function app.search_words_add();
create trigger search_docs_words_update
  after update on app.search_docs
  referencing new table as new_docs
  for each statement execute function app.search_words_add();

insert into app.search_words (word)
select distinct w from app.search_docs d cross join lateral app.title_words(d.title_key) w
on conflict do nothing;
analyze app.search_words;

-- The query's words as a text-search query in which a word of three or more
-- letters that no title uses may also be one of the few title words spelt
-- most like it (at least 0.3 alike by trigrams). Null when no word is left.
create or replace function app.search_fuzzy_query(p_words text[]) returns tsquery
language plpgsql stable security definer
set search_path = ''
set client_min_messages = warning
-- The words are read off their index by likeness, never all compared.
set enable_seqscan = off
as $$
declare
  v_all tsquery;
  v_part tsquery;
  v_alt tsquery;
  v_word text;
  v_like text;
begin
  foreach v_word in array coalesce(p_words, '{}') loop
    v_part := app.search_query(array[v_word], false);
    if char_length(v_word) >= 3 and not exists (select from app.search_words s where s.word = v_word) then
      for v_like in
        select x.word
          from (select s.word, s.word operator(extensions.<->) v_word as dist
                  from app.search_words s
                 order by s.word operator(extensions.<->) v_word
                 limit 6) x
         where x.dist <= 0.7
      loop
        v_alt := app.search_query(array[v_like], true);
        if v_alt is not null then
          v_part := case when v_part is null then v_alt else v_part || v_alt end;
        end if;
      end loop;
    end if;
    if v_part is not null then
      v_all := case when v_all is null then v_part else v_all && v_part end;
    end if;
  end loop;
  return v_all;
end
$$;

-- Items the caller can see (a live grant on an item not in the trash, as the
-- section reads) whose text matches, best first: the exact title, then titles
-- starting with the query, then titles holding its words (by their rank and
-- likeness), then the rest by the time they changed. When the words find
-- nothing, each may be any title word spelt like it, so that a typo still
-- finds.
--
-- The work stays bounded however common the words: each kind of match
-- contributes a few hundred visible candidates at most (bodies are matched by
-- whole words only), and only those are ordered; a kind is not looked for
-- when the kinds ranked above it already fill the page.
create or replace function public.search_text(p_query text, p_limit integer default 50)
returns table (item_id uuid, title text, item_type text)
language plpgsql stable security definer
set search_path = ''
set pg_trgm.similarity_threshold = 0.3
-- A plan for the query at hand: only then can the title prefix use its index.
set plan_cache_mode = force_custom_plan
-- Each candidate's grant is probed by its key, never all of a user's grants
-- scanned and hashed, and the documents are reached through their indexes:
-- the plans the limits below are sized for, whatever the statistics say.
set enable_hashjoin = off
set enable_mergejoin = off
set enable_seqscan = off
as $$
declare
  v_uid uuid := app.require_approved();
  v_q text := lower(left(btrim(coalesce(p_query, '')), 200));
  v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
  v_pool constant integer := 300;
  v_body_pool constant integer := 200;
  v_words text[];
  v_tsq tsquery;
  v_whole tsquery;
  v_like text;
  v_fuzzy tsquery;
begin
  if v_q = '' then
    return;
  end if;
  v_words := (select array_agg(w order by k)
                from (select w, k
                        from regexp_split_to_table(v_q, '[][\s,.;:!?(){}<>"`&|*\\/+=~^@#$%''-]+')
                             with ordinality s (w, k)
                       where w <> '' order by k limit 8) x);
  v_tsq := app.search_query(v_words, false);
  v_whole := app.search_query(v_words, true);
  v_like := replace(replace(replace(v_q, '\', '\\'), '%', '\%'), '_', '\_') || '%';
  -- Worked out only when the words alone find nothing, each kind of match
  -- asked on its own so that each goes through its own index.
  if char_length(v_q) >= 3
      and not exists (select from app.search_docs d
                        join public.item_access a
                          on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
                       where d.title_key like v_like)
      and (v_tsq is null or not exists (
             select from app.search_docs d
               join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
              where d.title_doc @@ v_tsq))
      and (v_whole is null or not exists (
             select from app.search_docs d
               join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
              where d.doc @@ v_whole)) then
    v_fuzzy := app.search_fuzzy_query(v_words);
  end if;

  return query
  -- Each kind of match is looked for only while the ones ranked above it
  -- have not filled the page.
  with exact as (
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where d.title_key = v_q
     limit v_limit
  ),
  prefix as (
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where d.title_key like v_like
     limit v_pool
  ),
  titled as (
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where v_tsq is not null and (select count(*) from prefix) < v_limit and d.title_doc @@ v_tsq
     limit v_pool
  ),
  bodies as (
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where v_whole is not null
       and (select count(*) from (select p.item_id from prefix p union select t.item_id from titled t) x) < v_limit
       and d.doc @@ v_whole
     limit v_body_pool
  ),
  pool as (
    select e.item_id from exact e union select p.item_id from prefix p
    union select t.item_id from titled t union select b.item_id from bodies b
  ),
  fuzzy as (
    -- Only when the words found nothing, most likely for a typo: each word
    -- may then be any title word spelt like it.
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where v_fuzzy is not null and not exists (select from pool)
       and d.title_doc @@ v_fuzzy
     limit v_pool
  ),
  hits as (select pool.item_id from pool union select fuzzy.item_id from fuzzy)
  select i.id, i.title, i.type
    from hits h
    join public.items i on i.id = h.item_id and i.trashed_at is null
    join app.search_docs d on d.item_id = h.item_id
   order by (d.title_key = v_q) desc,
            (d.title_key like v_like) desc,
            (v_tsq is not null and d.title_doc @@ v_tsq) desc,
            -- Whole words count above the starts of longer ones.
            2 * coalesce(ts_rank(d.title_doc, v_whole), 0) + coalesce(ts_rank(d.title_doc, v_tsq), 0)
              + extensions.word_similarity(v_q, d.title_key) desc,
            i.updated_at desc, i.id
   limit v_limit;
end
$$;

revoke all on function app.title_words(text), app.search_words_add(), app.search_fuzzy_query(text[]) from public;
revoke all on function public.search_text(text, integer) from public, anon;
grant execute on function public.search_text(text, integer) to authenticated, service_role;
