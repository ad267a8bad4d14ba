; The GIMP batch test of the GRP plug-in, in one GIMP start: GIMP loads every
; fixture and exports it, refuses the hostile ones and keeps going, exports
; PNG pictures to GRP, and times a large load. It writes what GIMP saw to
; OUT/results.txt; scripts/stages/72-gimp.sh compares that and the exported
; files with what the library decodes.
;   (grp-batch "FIXTURES" "OUT")

; The text of the last error, kept by our own hook before the usual catch runs.
(define grp-last-error "")
(define grp-plain-throw throw)
(define (grp-error-hook . what)
  (set! grp-last-error (grp-join what))
  (if (more-handlers?)
      ((pop-handler))
      (begin (set! *error-hook* grp-plain-throw) (apply error what))))

(define (grp-join items)
  (if (null? items)
      ""
      (let ((text (if (string? (car items)) (car items) (grp-any->string (car items)))))
        (if (null? (cdr items)) text (string-append text " " (grp-join (cdr items)))))))

(define (grp-any->string x)
  (cond ((number? x) (number->string x))
        ((symbol? x) (symbol->string x))
        (else "?")))

(define (grp-line port . items)
  (for-each (lambda (x) (display x port)) items)
  (newline port))

; Runs thunk; #f and the error in grp-last-error when GIMP or the plug-in refused.
(define (grp-try thunk)
  (set! grp-last-error "")
  (set! *error-hook* grp-error-hook)
  (let ((result (catch #f (thunk))))
    (set! *error-hook* grp-plain-throw)
    result))

; What differs between GIMP 2.10 and 3 comes from gimp2.scm or gimp3.scm, loaded first:
; grp-load, grp-load-as, grp-layer, grp-layer-count, grp-save-as, grp-type, grp-colours,
; grp-width, grp-height, grp-convert-indexed.
(define (grp-save image path) (grp-save-as RUN-NONINTERACTIVE image path))

; What the stage compares with the fixtures' expected.txt.
(define (grp-describe port base image)
  (let ((layer (grp-layer image)))
    (grp-line port "picture " base " type " (grp-type image)
              " colors " (grp-colours image)
              " layers " (grp-layer-count image)
              " name " (car (gimp-item-get-name layer))
              " size " (grp-width image) "x" (grp-height image))))

; A GRP fixture: load, export PNG and GRP, load the GRP again and export it as PNG.
(define (grp-picture port dir out base)
  (let ((image (grp-load (string-append dir "/" base ".grp"))))
    (grp-describe port base image)
    (grp-save image (string-append out "/" base ".png"))
    (grp-save image (string-append out "/" base ".grp"))
    (gimp-image-delete image))
  (let ((again (grp-load (string-append out "/" base ".grp"))))
    (grp-save again (string-append out "/" base ".again.png"))
    (gimp-image-delete again)))

(define (grp-declined-file port dir base)
  (grp-judged-file port (string-append dir "/" base ".grp") base))

(define (grp-judged-file port path base)
  (let ((image (grp-try (lambda () (grp-load path)))))
    (if image
        (begin (grp-line port "loaded " base " " (grp-width image) "x" (grp-height image))
               (gimp-image-delete image))
        (grp-line port "declined " base " " grp-last-error))))

; How GIMP picks the loader by the file's first bytes, with a name it does not know:
; a GRP file comes to the plug-in, an SZDD file of something else does not.
(define (grp-by-magic port dir)
  (grp-judged-file port (string-append dir "/grp-by-magic.bin") "grp-by-magic")
  (grp-judged-file port (string-append dir "/szdd-by-magic.bin") "szdd-by-magic"))

; An export as from the menus, where GIMP has no display: a message, never a crash.
(define (grp-interactive-without-display port dir out)
  (let ((image (grp-load (string-append dir "/truecolor.png"))))
    (if (grp-try (lambda () (grp-save-as RUN-INTERACTIVE image (string-append out "/no-display.grp")) #t))
        (grp-line port "no-display exported")
        (grp-line port "no-display refused " grp-last-error))
    (gimp-image-delete image)))

; A palettised PNG: exported to GRP as it is.
(define (grp-from-png port dir out base)
  (let ((image (grp-load (string-append dir "/" base ".png"))))
    (grp-save image (string-append out "/" base ".grp"))
    (grp-line port "exported " base " colors " (grp-colours image))
    (gimp-image-delete image)))

; An RGB or grey PNG: packed by the library, exactly, without GIMP's conversion.
(define (grp-pack port dir out base)
  (let ((image (grp-load (string-append dir "/" base ".png"))))
    (if (grp-try (lambda () (grp-save image (string-append out "/" base ".grp")) #t))
        (grp-line port "packed " base " type " (grp-type image))
        (grp-line port "refused " base " " grp-last-error))
    (gimp-image-delete image)))

; More than 256 colours: refused with the count; exported once GIMP has converted the image.
(define (grp-many-colours port dir out base)
  (let ((image (grp-load (string-append dir "/" base ".png")))
        (grp (string-append out "/" base ".grp")))
    (if (grp-try (lambda () (grp-save image grp) #t))
        (grp-line port "accepted " base)
        (grp-line port "refused " base " " grp-last-error))
    (grp-convert-indexed image)
    (grp-save image grp)
    (grp-line port "converted " base)
    (gimp-image-delete image)))

; Two layers, the top a copy of the bottom: GIMP 3 merges them into a copy of the image and
; says so; GIMP 2.10's batch exports the drawable it is given. Either way the picture's
; colours, and the image keeps its layers.
(define (grp-two-layers port dir out)
  (let* ((image (grp-load (string-append dir "/truecolor.png")))
         (copy (car (gimp-layer-new-from-drawable (grp-layer image) image))))
    (gimp-image-insert-layer image copy 0 0)
    (grp-save image (string-append out "/two-layers.grp"))
    (grp-line port "two-layers exported, layers now " (grp-layer-count image))
    (gimp-image-delete image)))

; An image with 16 transparent pixels (a 4 x 4 corner cleared).
(define (grp-with-hole dir base)
  (let* ((image (grp-load (string-append dir "/" base ".png")))
         (layer (grp-layer image)))
    (gimp-layer-add-alpha layer)
    (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 0 0 4 4)
    (gimp-drawable-edit-clear layer)
    (gimp-selection-none image)
    image))

; Transparency is refused in batch mode with the count, not flattened behind the caller's back;
; an alpha channel with every pixel opaque packs as it is.
(define (grp-alpha port dir out base)
  (let ((image (grp-with-hole dir base)))
    (if (grp-try (lambda () (grp-save image (string-append out "/" base "-alpha.grp")) #t))
        (grp-line port "accepted-alpha " base)
        (grp-line port "refused-alpha " base " " grp-last-error))
    (gimp-image-delete image))
  (let ((image (grp-load (string-append dir "/" base ".png"))))
    (gimp-layer-add-alpha (grp-layer image))
    (grp-save image (string-append out "/" base "-opaque.grp"))
    (grp-line port "packed-opaque " base)
    (gimp-image-delete image)))

(define (grp-microseconds)
  (let ((now (gettimeofday))) (+ (* 1000000 (car now)) (cadr now))))

(define (grp-time-once path)
  (let* ((start (grp-microseconds))
         (image (grp-load path))
         (took (- (grp-microseconds) start)))
    (gimp-image-delete image)
    took))

; What a refusal costs, as GIMP's load sees it: one try, in microseconds.
(define (grp-time-refusal port dir base)
  (let* ((start (grp-microseconds))
         (loaded (grp-try (lambda () (grp-load (string-append dir "/" base ".grp")) #t)))
         (took (- (grp-microseconds) start)))
    (grp-line port "refusal " base " " took (if loaded " loaded" ""))))

; The fastest of `count` loads of each of two files, taken in turn so both see the same machine.
(define (grp-time-pair port first second count)
  (let loop ((i 0) (best-first 0) (best-second 0))
    (if (= i count)
        (begin (grp-line port "time " first " " best-first)
               (grp-line port "time " second " " best-second))
        (let* ((a (grp-time-once first))
               (b (grp-time-once second)))
          (loop (+ i 1) (if (or (= i 0) (< a best-first)) a best-first)
                (if (or (= i 0) (< b best-second)) b best-second))))))

; Needs grp-pictures, grp-declined and grp-hostile, from the fixtures' cases.scm.
(define (grp-batch dir out)
  (let ((port (open-output-file (string-append out "/results.txt"))))
    (for-each (lambda (base) (grp-picture port dir out base)) grp-pictures)
    (for-each (lambda (base) (grp-declined-file port dir base)) grp-declined)
    ; Still running after every refusal: one more picture loads.
    (let ((image (grp-load (string-append dir "/" (car grp-pictures) ".grp"))))
      (grp-line port "alive " (grp-width image))
      (gimp-image-delete image))
    (for-each (lambda (base) (grp-from-png port dir out base)) '("palette16" "palette256"))
    (for-each (lambda (base) (grp-pack port dir out base)) '("truecolor" "grey"))
    (grp-many-colours port dir out "many-colours")
    (grp-alpha port dir out "palette16")
    (grp-two-layers port dir out)
    (grp-by-magic port dir)
    (grp-interactive-without-display port dir out)
    (for-each (lambda (base) (grp-declined-file port dir base)) '("sparse-above-limit" "sparse-picture"))
    (for-each (lambda (base) (grp-time-refusal port dir base)) grp-hostile)
    (grp-time-pair port (string-append dir "/big.grp") (string-append dir "/big.png") 5)
    (grp-time-pair port (string-append dir "/tiny.grp") (string-append dir "/tiny.png") 5)
    (grp-line port "done")
    (close-output-port port)))

; As from the menus (run in GIMP with its windows, under Xvfb): an RGB image
; of few colours packs exactly and stays RGB; transparent pixels are blended
; onto the background colour, said in a message; a GRP opened and exported
; interactively round-trips.
(define (grp-interactive dir out)
  (let ((port (open-output-file (string-append out "/interactive.txt")))
        (image (grp-load (string-append dir "/truecolor.png"))))
    (grp-save-as RUN-INTERACTIVE image (string-append out "/menu-truecolor.grp"))
    (grp-line port "exported truecolor, image type now " (grp-type image))
    (gimp-image-delete image)
    (let ((holed (grp-with-hole dir "palette16"))
          (grp (string-append out "/menu-alpha.grp")))
      (gimp-context-set-background '(255 255 255))
      (grp-save-as RUN-INTERACTIVE holed grp)
      (grp-line port "exported alpha")
      (gimp-image-delete holed))
    (let* ((path (string-append dir "/anime-317x203.grp"))
           (opened (grp-load-as RUN-INTERACTIVE path))
           (grp (string-append out "/menu-anime.grp")))
      (grp-save-as RUN-INTERACTIVE opened grp)
      (grp-line port "exported anime")
      (gimp-image-delete opened))
    (grp-line port "done")
    (close-output-port port)))

; Under a Japanese locale, with GIMP's maximum new image size at 32 KiB: the plug-in's
; own words and the library's, for one refusal of each, and GIMP's limit honoured.
(define (grp-japanese dir out)
  (let ((port (open-output-file (string-append out "/japanese.txt"))))
    (grp-declined-file port dir "zero-width")
    (grp-declined-file port dir "20000x20000")
    (grp-declined-file port dir "anime-317x203")
    (grp-line port "done")
    (close-output-port port)))

; One load of each file, in order, for the stage to match with the plug-in's peaks.
(define (grp-peaks dir names)
  (for-each (lambda (base) (grp-try (lambda () (grp-load (string-append dir "/" base)) #t))) names))
