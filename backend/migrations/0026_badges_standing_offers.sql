-- The offers badge counts only offers that still stand: an offer whose giver
-- has since given the item up is not shown on the offers page either.
create or replace function public.nav_badges() returns table(key text, cnt bigint)
language plpgsql stable security definer
set search_path = ''
set jit = off
set enable_memoize = off
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  with offers as (
    select app.section_of(i.type) as k, count(*) as n
      from public.access_offers o join public.items i on i.id = o.item_id
     where o.user_id = v_uid and not o.hidden and i.trashed_at is null
       and app.offer_stands(o)
     group by 1
  ),
  assignments as (
    select 'task'::text as k, count(*) as n
      from public.task_assignments t join public.items i on i.id = t.task_id
     where t.user_id = v_uid and t.state = 'assigned' and i.trashed_at is null
  ),
  unread as (
    -- The caller's chats, each counted from the messages index; the chat
    -- itself is checked only when something is unread.
    select 'chat_unread'::text as k, coalesce(sum(m.n), 0) as n
      from (select a.item_id from public.item_access a
             where a.item_type = 'chat' and a.user_id = v_uid and a.renounced_at is null
            offset 0) a
      cross join lateral (
        select count(*) as n from public.messages m
         where m.anchor_id = a.item_id and m.deleted_at is null
           and m.author_id is distinct from v_uid
           and m.created_at > coalesce((select r.last_read_at from public.chat_reads r
                                         where r.chat_id = a.item_id and r.user_id = v_uid), '-infinity')
        offset 0) m
      cross join lateral (
        select from public.items i join public.chat_details c on c.item_id = i.id
         where i.id = a.item_id and i.trashed_at is null
        offset 0) c
     where m.n > 0
  ),
  important as (
    select 'important:' || app.section_of(x.item_type) as k, count(*) as n
      from app.important_items(v_uid) x
     group by 1
  )
  select a.k, sum(a.n)::bigint
    from (select * from offers union all select * from assignments
          union all select * from unread union all select * from important) a
   group by a.k
  having sum(a.n) > 0;
end
$$;
