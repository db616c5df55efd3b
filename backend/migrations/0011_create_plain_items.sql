-- Until each type has its own creation call, the section pages create a plain
-- titled item of any type a user makes by hand. Files need an upload and mail
-- arrives by capture, so those two stay out.
create or replace function public.create_item(p_type text, p_title text, p_body text default null)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if p_type is null or p_type not in ('space', 'project', 'task', 'note', 'list', 'event', 'place',
      'contact', 'chat', 'tag', 'folder', 'note_folder', 'list_folder', 'mail_folder',
      'contact_folder', 'chat_folder', 'place_folder') then
    raise exception 'INVALID_TYPE: items of type % are not created this way', coalesce(p_type, 'null')
      using errcode = '22023';
  end if;
  return app.new_item(v_uid, p_type, p_title, p_body);
end
$$;
