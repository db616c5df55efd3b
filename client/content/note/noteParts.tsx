// Pieces both note editors share: the editor itself, its toolbar, the body
// box, pictures put in by paste, drop or choice, and the document events of
// the node views.
import AddOutlined from "@mui/icons-material/AddOutlined"
import FormatBold from "@mui/icons-material/FormatBold"
import FormatItalic from "@mui/icons-material/FormatItalic"
import FormatListBulleted from "@mui/icons-material/FormatListBulleted"
import ImageOutlined from "@mui/icons-material/ImageOutlined"
import InsertLinkOutlined from "@mui/icons-material/InsertLinkOutlined"
import TitleOutlined from "@mui/icons-material/TitleOutlined"
import Box from "@mui/material/Box"
import IconButton from "@mui/material/IconButton"
import LinearProgress from "@mui/material/LinearProgress"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import type { Editor } from "@tiptap/core"
import { EditorContent, useEditor, useEditorState, type UseEditorOptions } from "@tiptap/react"
import { useEffect, useRef, useState, type ReactNode } from "react"
import { useNavigate } from "react-router"
import { userErrorText } from "../../components/errorText"
import { ImageViewer } from "../../components/ImageViewer"
import { useToast } from "../../components/ToastHost"
import { uploadFile, FILE_MAX_BYTES } from "../../data/fileUpload"
import { useI18n } from "../../i18n"
import { noteExtensions, OPEN_ITEM_EVENT, VIEW_IMAGE_EVENT } from "./extensions"
import { editorContent, noteDoc } from "./noteHtml"
import { isAllowedUri } from "./safeMarkup"

export interface NoteEditorOptions {
  /** The stored body, taken when the editor is made; later values are ignored. */
  content: string
  editable: boolean
  /** Every change of the document; the HTML is taken when it is needed, not per keystroke. */
  onChange: () => void
  /** Picture files dropped or pasted into the text. */
  onFiles: (files: File[], at: number | null) => void
}

function imageFiles(list: FileList | null | undefined): File[] {
  return Array.from(list ?? []).filter((f) => f.type.startsWith("image/"))
}

export function useNoteEditor({ content, editable, onChange, onFiles }: NoteEditorOptions): Editor | null {
  const handlers = useRef({ onChange, onFiles })
  handlers.current = { onChange, onFiles }
  // Made once: the editor compares its options on every render, and new
  // extensions or props would make it reconfigure and redraw the whole text.
  const [options] = useState((): UseEditorOptions => ({
    extensions: noteExtensions(),
    // The document is built from the stored body once the schema exists, parsed a single time.
    onBeforeCreate: ({ editor }) => {
      editor.options.content = editorContent(noteDoc(editor.schema, content))
    },
    editable,
    immediatelyRender: true,
    shouldRerenderOnTransaction: false,
    onUpdate: () => handlers.current.onChange(),
    editorProps: {
      handlePaste: (_view, event) => {
        const files = imageFiles(event.clipboardData?.files)
        if (files.length === 0) return false
        handlers.current.onFiles(files, null)
        return true
      },
      handleDrop: (view, event, _slice, moved) => {
        if (moved) return false
        const files = imageFiles(event.dataTransfer?.files)
        if (files.length === 0) return false
        const at = view.posAtCoords({ left: event.clientX, top: event.clientY })
        handlers.current.onFiles(files, at ? at.pos : null)
        return true
      },
    },
  }))
  return useEditor(options)
}

interface Upload {
  key: number
  name: string
  percent: number
}

/** Uploads pictures as file items and puts them into the text where they were given. */
export function usePictureUploads(editor: Editor | null) {
  const toast = useToast()
  const { t } = useI18n()
  const [uploads, setUploads] = useState<Upload[]>([])
  const next = useRef(0)

  const add = (files: File[], at: number | null) => {
    if (!editor) return
    for (const file of files) {
      if (file.size > FILE_MAX_BYTES) {
        toast(t("ed.note.tooLargeFile", { names: file.name }))
        continue
      }
      const key = ++next.current
      setUploads((u) => [...u, { key, name: file.name, percent: 0 }])
      const progress = (sent: number, total: number) => {
        const percent = total > 0 ? Math.round((sent / total) * 100) : 0
        setUploads((u) => u.map((x) => (x.key === key ? { ...x, percent } : x)))
      }
      void uploadFile(file, null, progress)
        .then(({ id, variantId }) => {
          if (editor.isDestroyed) return
          const node = { type: "image", attrs: { src: "", dataFile: id, dataVariant: variantId } }
          if (at !== null) editor.chain().insertContentAt(at, node).run()
          else editor.chain().focus().insertContent(node).run()
        })
        .catch((e: unknown) => toast(userErrorText(e)))
        .finally(() => setUploads((u) => u.filter((x) => x.key !== key)))
    }
  }
  return { uploads, add }
}

export function UploadProgress({ uploads }: { uploads: readonly Upload[] }) {
  const { t } = useI18n()
  if (uploads.length === 0) return null
  return (
    <Box sx={{ display: "flex", flexDirection: "column", gap: 0.5, my: 0.5 }}>
      {uploads.map((u) => (
        <Box key={u.key} data-testid="note-upload" data-percent={u.percent}>
          <Typography variant="caption" color="text.secondary" noWrap component="div">
            {t("ed.note.uploading", { name: u.name, percent: u.percent })}
          </Typography>
          <LinearProgress variant="determinate" value={u.percent} />
        </Box>
      ))}
    </Box>
  )
}

function ToolButton({
  label,
  active,
  onClick,
  children,
}: {
  label: string
  active?: boolean
  onClick: () => void
  children: ReactNode
}) {
  return (
    <Tooltip title={label}>
      <IconButton
        size="small"
        aria-label={label}
        aria-pressed={active ?? undefined}
        color={active ? "primary" : "default"}
        onMouseDown={(e) => e.preventDefault()}
        onClick={onClick}
      >
        {children}
      </IconButton>
    </Tooltip>
  )
}

/** Asks for the address of the link at the selection; an empty answer removes it. */
function editLink(editor: Editor, question: string) {
  const current = (editor.getAttributes("link").href as string | undefined) ?? "https://"
  const answer = window.prompt(question, current)
  if (answer === null) return
  const href = answer.trim()
  const chain = editor.chain().focus().extendMarkRange("link")
  if (href === "") chain.unsetLink().run()
  else if (isAllowedUri(href)) chain.setLink({ href }).run()
}

export function NoteToolbar({
  editor,
  onInsert,
  onPictures,
  end,
}: {
  editor: Editor
  onInsert: () => void
  onPictures: (files: File[]) => void
  end?: ReactNode
}) {
  const { t } = useI18n()
  const chooser = useRef<HTMLInputElement>(null)
  const active = useEditorState({
    editor,
    selector: ({ editor: e }) => ({
      bold: e.isActive("bold"),
      italic: e.isActive("italic"),
      heading: e.isActive("heading", { level: 2 }),
      bullet: e.isActive("bulletList"),
      link: e.isActive("link"),
    }),
  })
  return (
    <Box
      sx={{ display: "flex", flexWrap: "wrap", alignItems: "center", gap: 0.25, my: 0.5 }}
      data-testid="note-toolbar"
    >
      <ToolButton
        label={t("ed.note.bold")}
        active={active.bold}
        onClick={() => editor.chain().focus().toggleBold().run()}
      >
        <FormatBold fontSize="small" />
      </ToolButton>
      <ToolButton
        label={t("ed.note.italic")}
        active={active.italic}
        onClick={() => editor.chain().focus().toggleItalic().run()}
      >
        <FormatItalic fontSize="small" />
      </ToolButton>
      <ToolButton
        label={t("ed.note.heading")}
        active={active.heading}
        onClick={() => editor.chain().focus().toggleHeading({ level: 2 }).run()}
      >
        <TitleOutlined fontSize="small" />
      </ToolButton>
      <ToolButton
        label={t("ed.note.bulletList")}
        active={active.bullet}
        onClick={() => editor.chain().focus().toggleBulletList().run()}
      >
        <FormatListBulleted fontSize="small" />
      </ToolButton>
      <ToolButton
        label={t("ed.note.link")}
        active={active.link}
        onClick={() => editLink(editor, t("ed.note.linkPrompt"))}
      >
        <InsertLinkOutlined fontSize="small" />
      </ToolButton>
      <ToolButton label={t("ed.note.insertTitle")} onClick={onInsert}>
        <AddOutlined fontSize="small" />
      </ToolButton>
      <ToolButton label={t("ed.note.picture")} onClick={() => chooser.current?.click()}>
        <ImageOutlined fontSize="small" />
      </ToolButton>
      <input
        ref={chooser}
        type="file"
        accept="image/*"
        multiple
        hidden
        data-testid="note-picture-input"
        onChange={(e) => {
          const files = Array.from(e.target.files ?? [])
          e.target.value = ""
          if (files.length > 0) onPictures(files)
        }}
      />
      {end && <Box sx={{ ml: "auto" }}>{end}</Box>}
    </Box>
  )
}

/** The text box of both modes; read-only text has no border. */
export function NoteBody({ editor, bordered }: { editor: Editor; bordered: boolean }) {
  return (
    <Box
      data-testid="note-body"
      onClick={(e) => {
        // Links open outside the client, in both states.
        const a = (e.target as HTMLElement).closest("a")
        if (!a || a.classList.contains("note-ref") || a.classList.contains("note-image-name")) return
        const href = a.getAttribute("href")
        e.preventDefault()
        if (href && isAllowedUri(href)) window.open(href, "_blank", "noopener")
      }}
      sx={{
        maxHeight: 520,
        overflowY: "auto",
        overflowWrap: "anywhere",
        ...(bordered ? { border: 1, borderColor: "divider", borderRadius: 1, px: 1.5, minHeight: 320 } : { pl: 1.5 }),
        "& .ProseMirror": { outline: "none", minHeight: bordered ? 300 : undefined },
        // Blocks out of sight are not laid out: a long note then costs a screenful
        // of layout when it opens and on each keystroke, not its whole length.
        "& .ProseMirror > *": { contentVisibility: "auto", containIntrinsicSize: "auto 3em" },
        "& .ProseMirror p": { my: 0.75 },
        "& .ProseMirror ul, & .ProseMirror ol": { pl: 3 },
        "& .ProseMirror img": { maxWidth: "100%", borderRadius: 1, display: "block" },
        "& .ProseMirror a": { color: "primary.main", textDecoration: "underline", cursor: "pointer" },
        "& .note-image-row": { display: "flex", alignItems: "center", gap: 0.5 },
        "& .note-image-toggle": {
          width: 20,
          height: 20,
          p: 0,
          border: 0,
          background: "none",
          cursor: "pointer",
          color: "text.secondary",
          lineHeight: "20px",
        },
        "& .note-image": { my: 0.75 },
      }}
    >
      <EditorContent editor={editor} />
    </Box>
  )
}

/** Opens items and pictures that the node views announce. */
export function useNoteEvents(): ReactNode {
  const navigate = useNavigate()
  const [viewing, setViewing] = useState<string | null>(null)
  useEffect(() => {
    const open = (e: Event) => {
      const id = (e as CustomEvent<string>).detail
      if (id) void navigate(`/item/${id}`)
    }
    const view = (e: Event) => setViewing((e as CustomEvent<string>).detail || null)
    document.addEventListener(OPEN_ITEM_EVENT, open)
    document.addEventListener(VIEW_IMAGE_EVENT, view)
    return () => {
      document.removeEventListener(OPEN_ITEM_EVENT, open)
      document.removeEventListener(VIEW_IMAGE_EVENT, view)
    }
  }, [navigate])
  return viewing ? <ImageViewer url={viewing} open onClose={() => setViewing(null)} /> : null
}
