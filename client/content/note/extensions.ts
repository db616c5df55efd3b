// The note's document schema: the basic kit with the note's own nodes, a
// picture of a file item (`image`) and a reference to an item (`itemRef`).
// Their views draw with plain DOM: a long note holds hundreds of them.
import { Node, mergeAttributes, type Extensions } from "@tiptap/core"
import StarterKit from "@tiptap/starter-kit"
import { embeddedItems, fileVariants } from "../../data/noteEmbeds"
import { t } from "../../i18n"
import { typeName } from "../../items/registry/typeNames"
import { isAllowedUri, isDataUri } from "./safeMarkup"

export const OPEN_ITEM_EVENT = "kelvoria:open-item"
export const VIEW_IMAGE_EVENT = "kelvoria:view-image"

function announce(from: HTMLElement, name: string, detail: string) {
  from.dispatchEvent(new CustomEvent(name, { detail, bubbles: true }))
}

/** A dimmed text standing for what the reader cannot open. */
function dim(el: HTMLElement, text: string) {
  el.textContent = text
  el.removeAttribute("href")
  el.style.opacity = "0.6"
  el.style.textDecoration = "none"
  el.style.cursor = "default"
  el.dataset.access = "none"
}

export const ItemRef = Node.create({
  name: "itemRef",
  group: "inline",
  inline: true,
  atom: true,
  selectable: true,
  draggable: false,

  addAttributes() {
    return {
      dataItem: {
        default: null,
        parseHTML: (el) => el.getAttribute("data-item"),
        renderHTML: (a) => (a.dataItem ? { "data-item": a.dataItem as string } : {}),
      },
      dataVariant: {
        default: null,
        parseHTML: (el) => el.getAttribute("data-variant"),
        renderHTML: (a) => (a.dataVariant ? { "data-variant": a.dataVariant as string } : {}),
      },
      label: {
        default: "",
        parseHTML: (el) => el.getAttribute("data-label") ?? el.textContent ?? "",
        renderHTML: (a) => ({ "data-label": (a.label as string | null) ?? "" }),
      },
    }
  },

  // Before the link mark: an anchor naming an item is a reference even when it has an address.
  parseHTML() {
    return [{ tag: "a[data-item]", priority: 1000 }]
  },

  renderHTML({ node, HTMLAttributes }) {
    return ["a", mergeAttributes(HTMLAttributes), (node.attrs.label as string) || ""]
  },

  renderText({ node }) {
    return (node.attrs.label as string) || ""
  },

  addNodeView() {
    return ({ node }) => {
      const a = document.createElement("a")
      a.className = "note-ref"
      const id = node.attrs.dataItem as string | null
      const label = (node.attrs.label as string) || ""
      a.textContent = label || "…"
      a.dataset.item = id ?? ""
      a.contentEditable = "false"
      let open = false
      if (id) {
        void embeddedItems.resolve(id).then((found) => {
          if (!found) {
            // Nothing about the item beyond what the note itself stored.
            dim(a, label || t("ed.note.refNoAccess"))
            a.title = t("ed.note.refNoAccess")
            return
          }
          a.textContent = found.title || t("ed.common.untitled")
          a.title = typeName(found.type)
          a.href = `/item/${id}`
          a.dataset.access = "ok"
          open = true
        })
      } else dim(a, label || t("ed.note.refNoAccess"))
      a.addEventListener("click", (e) => {
        e.preventDefault()
        if (open && id) announce(a, OPEN_ITEM_EVENT, id)
      })
      return { dom: a, ignoreMutation: () => true }
    }
  },
})

export const NoteImage = Node.create({
  name: "image",
  group: "block",
  draggable: true,
  atom: true,

  addAttributes() {
    const plain = (name: string, html: string) => ({
      default: null,
      parseHTML: (el: HTMLElement) => el.getAttribute(html),
      renderHTML: (a: Record<string, unknown>) => (a[name] == null ? {} : { [html]: a[name] as string }),
    })
    return {
      src: {
        default: null,
        // As for links: an address of an allowed kind, never inline data.
        parseHTML: (el: HTMLElement) => {
          const src = el.getAttribute("src")
          return src !== null && isAllowedUri(src) && !isDataUri(src) ? src : null
        },
        renderHTML: (a: Record<string, unknown>) => (a.src == null ? {} : { src: a.src as string }),
      },
      alt: plain("alt", "alt"),
      title: plain("title", "title"),
      dataFile: plain("dataFile", "data-file"),
      dataVariant: plain("dataVariant", "data-variant"),
    }
  },

  parseHTML() {
    return [
      {
        tag: "img",
        // Inline data is refused outright; a picture with neither a usable address nor a file shows nothing.
        getAttrs: (el) => {
          const src = el.getAttribute("src")
          if (src !== null && isDataUri(src)) return false
          return (src !== null && isAllowedUri(src)) || el.hasAttribute("data-file") ? null : false
        },
      },
    ]
  },

  renderHTML({ HTMLAttributes }) {
    return ["img", mergeAttributes(HTMLAttributes)]
  },

  addNodeView() {
    return ({ node }) => {
      const variant = node.attrs.dataVariant as string | null
      const src = (node.attrs.src as string | null) ?? ""
      const box = document.createElement("div")
      box.className = "note-image"
      box.contentEditable = "false"
      if (!variant) {
        const img = document.createElement("img")
        if (src && !isDataUri(src)) img.src = src
        img.alt = (node.attrs.alt as string | null) ?? ""
        img.referrerPolicy = "no-referrer"
        box.appendChild(img)
        return { dom: box, ignoreMutation: () => true }
      }
      const row = document.createElement("div")
      row.className = "note-image-row"
      const name = document.createElement("a")
      name.className = "note-image-name"
      name.textContent = t("ed.note.imgLoading")
      const toggle = document.createElement("button")
      toggle.type = "button"
      toggle.className = "note-image-toggle"
      toggle.title = t("ed.note.imgShow")
      toggle.setAttribute("aria-label", t("ed.note.imgShow"))
      toggle.setAttribute("aria-expanded", "false")
      toggle.textContent = "▸"
      row.append(name, toggle)
      box.appendChild(row)
      const fileId = node.attrs.dataFile as string | null
      let url: string | null = null
      let img: HTMLImageElement | null = null
      const setOpen = (open: boolean) => {
        toggle.setAttribute("aria-expanded", String(open))
        toggle.textContent = open ? "▾" : "▸"
        const label = t(open ? "ed.note.imgHide" : "ed.note.imgShow")
        toggle.title = label
        toggle.setAttribute("aria-label", label)
        if (open && url && !img) {
          // The full picture is fetched only once the reader asks for it.
          img = document.createElement("img")
          img.src = url
          img.alt = name.textContent ?? ""
          img.title = t("ed.note.imgZoom")
          img.style.cursor = "zoom-in"
          img.addEventListener("click", () => announce(img!, VIEW_IMAGE_EVENT, url!))
          box.appendChild(img)
        }
        if (img) img.style.display = open ? "" : "none"
      }
      toggle.addEventListener("click", (e) => {
        e.preventDefault()
        setOpen(toggle.getAttribute("aria-expanded") !== "true")
      })
      name.addEventListener("click", (e) => {
        e.preventDefault()
        if (url && fileId) announce(name, OPEN_ITEM_EVENT, fileId)
      })
      void fileVariants.resolve(variant).then((answer) => {
        if (answer.purged || !answer.url) {
          dim(name, t(answer.purged ? "ed.note.imgPurged" : "ed.note.imgNoAccess"))
          toggle.remove()
          return
        }
        url = answer.url
        name.textContent = answer.name || t("ed.note.imageAlt")
        name.title = t("ed.note.imgOpen")
        name.href = fileId ? `/item/${fileId}` : answer.url
        box.dataset.ready = "true"
      })
      return {
        dom: box,
        ignoreMutation: () => true,
        // The toggle and the name answer clicks themselves.
        stopEvent: (e: Event) => e.target instanceof HTMLElement && e.target !== box && e.type !== "dragstart",
      }
    }
  },
})

/** Every extension of the note editor; the same set parses what any client stored. */
export function noteExtensions(): Extensions {
  return [
    StarterKit.configure({
      underline: false,
      trailingNode: false,
      heading: { levels: [1, 2, 3, 4, 5, 6] },
      undoRedo: { depth: 100, newGroupDelay: 500 },
      link: {
        openOnClick: false,
        autolink: true,
        linkOnPaste: true,
        defaultProtocol: "https",
        HTMLAttributes: { target: "_blank", rel: "noopener noreferrer", class: null },
        isAllowedUri: (url) => isAllowedUri(url),
      },
    }),
    NoteImage,
    ItemRef,
  ]
}
