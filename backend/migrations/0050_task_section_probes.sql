-- The tasks section read takes each row's version and task details by key.
-- Joined plainly, the planner (which cannot see how many rows the tree read
-- gives) hashed the whole items table, so the read grew with everybody's
-- items instead of the caller's tasks.
create or replace function public.list_my_tasks(p_show_all boolean default false, p_host uuid default null)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text, version integer,
               status text, priority integer, due_at timestamptz, completed_at timestamptz)
language sql stable security definer
set search_path = ''
as $$
  select r.id, r.title, r.item_type, r.created_at, r.my_level, r.is_orphan, r.parents,
         r.rel_kind, r.rel_dir, i.version, d.status, d.priority, d.due_at, d.completed_at
    from app.tree_rows(app.tree_caller(p_host), array['task'], array['task'], p_host,
                       coalesce(p_show_all, false)) r
    cross join lateral (select i.version from public.items i where i.id = r.id offset 0) i
    left join lateral (
      select d.status, d.priority, d.due_at, d.completed_at
        from public.task_details d where d.item_id = r.id offset 0) d on true
$$;
